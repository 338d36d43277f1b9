// Texts from outside (a directory, a card, the book) that look like markup, entities, bidi
// overrides or a window title's modified mark are shown as the literal text by every kind of
// control, in tooltips too, and nothing they name is opened.
#include "platform/messagebox/MessageBox.h"
#include "support/ModalDriver.h"
#include "support/ShownText.h"
#include "support/TempDir.h"
#include "ui/ApplicationServices.h"
#include "ui/CComboBox.h"
#include "ui/CDialog.h"
#include "ui/CListBox.h"
#include "ui/CListView.h"
#include "ui/ControlText.h"
#include "ui/ElidedTextToolTips.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace {

using testing_support::ShownText;
using testing_support::ShownToolTip;

// One loop takes each string from HostileTexts through labels, list cells, a combo box, a window
// title and a message box, and compares what comes out with the same characters taken literally.
// Several strings name a probe file in a temporary folder. An OpenWatch is set on that file before
// the controls exist and is asked once, after the loop, whether the file was touched. The controls
// are reused from round to round, so the lists are emptied before each fill.
constexpr std::array kControls{
    ui::ControlTemplate{1021, ui::ControlKind::Static, "", 6, 6, 60, 8},
    ui::ControlTemplate{1022, ui::ControlKind::Static, "", 6, 16, 60, 24},
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 6, 44, 60, 50, ui::kVScroll},
    ui::ControlTemplate{1047, ui::ControlKind::ComboBox, "", 70, 100, 60, 50, ui::kDropDownList},
    ui::ControlTemplate{219, ui::ControlKind::ListView, "", 70, 6, 120, 90, ui::kTabStop},
};
constexpr ui::DialogTemplate kTemplate{960, "Hostile",       0, 0,        200,
                                       120, "MS Sans Serif", 8, kControls};

class Window : public ui::CDialog {
  public:
    Window() : CDialog(kTemplate) {
        host.resize(400, 400);
        CreateChildWindow(&host);
        host.show();
        list.Attach(GetDlgItem(1046));
        combo.Attach(GetDlgItem(1047));
        results.Attach(GetDlgItem(219));
        // Narrow on purpose: with the tail added, the names do not fit and the cell has to offer a
        // tooltip.
        results.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 60);
    }
    // Takes the window down while the host and the wrappers, which are members, still exist.
    ~Window() override { DestroyWindow(); }
    testing_support::ModalDriver quietPlatform;  // tooltips raise their window
    QWidget host;
    ui::CListBox list;
    ui::CComboBox combo;
    ui::CListView results;
};

// Reports every opening of one file.
class OpenWatch {
  public:
    // m_fd is declared before m_watch and so is initialized first, which the second call relies
    // on. Either one is -1 on failure, and Valid reports that. The descriptor does not block, so
    // Opened can ask without waiting for an event.
    explicit OpenWatch(const std::string& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS)) {}
    // Closing the descriptor removes its watch as well.
    ~OpenWatch() { ::close(m_fd); }
    bool Valid() const { return m_fd >= 0 && m_watch >= 0; }
    // With no event queued, the read fails with EAGAIN, the one error that counts as not opened.
    // Queued events give a positive size, and another read error also answers true, so a broken
    // watch fails the test instead of passing it. Reading takes the events out of the queue.
    bool Opened() const {
        // Events arrive as raw records, so the buffer has their alignment. One too small for the
        // next record would make the read fail.
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0 || errno != EAGAIN;
    }

  private:
    int m_fd;
    int m_watch;
};

// The tooltip a hover at `pos` of `widget` shows; empty when none.
QString HoverAt(QWidget* widget, QPoint pos) {
    // A tip stays up for a moment after this call. Without the wait below, the tooltip of the
    // previous string could be taken for the answer to this hover.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return ShownToolTip();
}

std::vector<std::string> HostileTexts(const std::string& probe) {
    // The probe is named as a bare path, as a file URL and as a link target, so a control that
    // resolves one of these forms touches the watched file. The bytes of the right-to-left
    // override stand in a literal of their own, because the hex escape would otherwise swallow the
    // first "e" of "evil.exe" as another digit.
    return {"<b>x</b>",
            "<img src=/dev/zero>",
            "<img src=" + probe + ">",
            "<img src=file://" + probe + ">",
            "<h1>Head</h1><a href=\"file://" + probe + "\">link</a>",
            "<font color=red>red</font>",
            "&amp; &lt;b&gt;",
            "\xe2\x80\xae"
            "evil.exe",
            "Ann [*] Smith",
            std::string(200, 'W'),
            "Ann  Smith,  two  blanks"};
}

// Long enough that a one-line control or a narrow cell cuts it.
const std::string kTail(60, 'n');

TEST(HostileText, EveryKindOfControlShowsTheLiteralTextAndOpensNothing) {
    ui::InstallApplicationServices();
    const testing_support::TempDir folder;
    const std::string probe = folder.WriteFile("probe.png", "not really a picture").string();
    // Set after the file is written, so the test's own opening is not counted.
    const OpenWatch watch(probe);
    ASSERT_TRUE(watch.Valid());

    Window w;
    auto* oneLine = qobject_cast<QLabel*>(w.GetDlgItem(1021));
    auto* wrapping = qobject_cast<QLabel*>(w.GetDlgItem(1022));
    ASSERT_NE(oneLine, nullptr);
    ASSERT_NE(wrapping, nullptr);
    QListView* listView = w.list.GetListView();
    QTreeView* treeView = w.results.GetTreeView();

    for (const std::string& hostile : HostileTexts(probe)) {
        SCOPED_TRACE(hostile);
        const QString literal = QString::fromStdString(hostile);
        // The first string has only 8 characters and might fit; with the tail it has 68, so the
        // one-line label and the cells must cut it.
        const std::string cut = hostile + kTail;
        const QString cutLiteral = QString::fromStdString(cut);

        // Labels, and the tooltip of the one-line one when it cuts its text.
        ui::SetControlText(wrapping, hostile);
        EXPECT_EQ(ShownText(wrapping), literal);
        ui::SetControlText(oneLine, cut);
        EXPECT_EQ(ShownText(oneLine), cutLiteral);
        EXPECT_EQ(HoverAt(oneLine, oneLine->rect().center()), cutLiteral);
        // A tooltip set outright is checked too, because Qt by itself shows tooltip text that
        // looks like markup as rich text.
        oneLine->setToolTip(literal);
        EXPECT_EQ(HoverAt(oneLine, oneLine->rect().center()), literal);
        // The next round again expects the tooltip of the cut text, so the label must not keep
        // this one.
        oneLine->setToolTip(QString());

        // List box and list view cells, and their tooltips.
        w.list.ResetContent();
        w.list.AddString(cut);
        const QModelIndex item = listView->model()->index(0, 0);
        EXPECT_EQ(item.data(Qt::DisplayRole).toString(), cutLiteral);
        EXPECT_EQ(HoverAt(listView->viewport(), listView->visualRect(item).center()), cutLiteral);
        w.results.DeleteAllItems();
        w.results.InsertItem(0, cut);
        const QModelIndex cell = treeView->model()->index(0, 0);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), cutLiteral);
        EXPECT_EQ(HoverAt(treeView->viewport(), treeView->visualRect(cell).center()), cutLiteral);

        // Combo box items.
        w.combo.ResetContent();
        w.combo.AddString(hostile);
        EXPECT_EQ(w.combo.GetComboBox()->itemText(0), literal);

        // A window's title as the window system gets it.
        ui::SetControlText(&w.host, hostile);
        EXPECT_EQ(ui::GetControlText(&w.host), hostile);
        ASSERT_NE(w.host.windowHandle(), nullptr);
        // Qt treats [*] in a widget's title as the place of the modified mark and replaces it on
        // the way to the native window. The title is therefore compared there, where "Ann [*]
        // Smith" must arrive whole.
        EXPECT_EQ(w.host.windowHandle()->title(), literal);

        // A message box's text and caption.
        w.quietPlatform.Then([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(ShownText(box->text(), box->textFormat()), literal);
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->title(), literal);
            box->button(QMessageBox::Ok)->click();
        });
        // Returns only when the box is closed. The step queued above runs while it is open and
        // presses OK.
        platform::ShowMessageBox(hostile, hostile, platform::MB_OK, w.GetWindow());
    }
    QToolTip::hideText();
    // Lets work still waiting in the event queue run first, so that a late opening is seen by the
    // check below.
    QApplication::processEvents();
    EXPECT_FALSE(watch.Opened()) << "a text named a file and it was opened";
    // Clears the service so that tests run later in the same process do not inherit it.
    platform::SetMessageBoxService(nullptr);
}

}  // namespace
