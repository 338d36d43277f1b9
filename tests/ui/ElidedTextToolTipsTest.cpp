// Long texts: a one-line label the program fills and a list's items show a text too long for
// them cut, with the whole text a hover away; texts that fit have no tooltip.
#include "support/ModalDriver.h"
#include "support/ShownText.h"
#include "ui/CDialog.h"
#include "ui/CListBox.h"
#include "ui/CListView.h"
#include "ui/ControlText.h"
#include "ui/ElidedTextToolTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Each test builds a Window, a dialog made from kTemplate inside a plain host widget, and fills
// its controls through the ui calls a program would use. HoverAt then sends a tooltip event to a
// point of a widget and returns the text that came up. It hides the previous tooltip first, so the
// answer belongs to the new hover. The label, the list box and the list view are each tried with a
// text that fits and with one that does not.
constexpr std::array kControls{
    ui::ControlTemplate{1021, ui::ControlKind::Static, "Static", 6, 6, 60, 8},
    ui::ControlTemplate{-1, ui::ControlKind::Static, "Name:", 6, 20, 60, 8},
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 6, 34, 60, 60,
                        ui::kSort | ui::kVScroll},
    ui::ControlTemplate{219, ui::ControlKind::ListView, "", 70, 6, 120, 90, ui::kTabStop},
};
constexpr ui::DialogTemplate kTemplate{960, "Long", 0, 0, 200, 100, "MS Sans Serif", 8, kControls};

class Window : public ui::CDialog {
  public:
    // The wrappers are attached last, because GetDlgItem can find the controls only once
    // CreateChildWindow has made them.
    Window() : CDialog(kTemplate) {
        host.resize(400, 400);
        CreateChildWindow(&host);
        host.show();
        list.Attach(GetDlgItem(1046));
        results.Attach(GetDlgItem(219));
    }
    // Runs before the members are destroyed, so the host and both wrappers still exist while the
    // window comes down.
    ~Window() override { DestroyWindow(); }
    // Declared ahead of the host, so it is in place before the host is shown and outlives it.
    testing_support::ModalDriver quietPlatform;  // tooltips raise their window
    QWidget host;
    ui::CListBox list;
    ui::CListView results;
};

// The tooltip a hover at `pos` of `widget` shows; empty when none.
QString HoverAt(QWidget* widget, QPoint pos) {
    QToolTip::hideText();  // a tip goes after a short delay
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    // Sending the event directly spares the test the wait for a resting pointer. The position is
    // in the widget's own coordinates, so list items have to be hovered through the view's
    // viewport.
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return testing_support::ShownToolTip();
}

const std::string kLong = "Maximiliane Wilhelmina von Hohenzollern-Sigmaringen, Aussenstelle Nord";

TEST(ElidedTextToolTips, AOneLineLabelTheProgramFillsIsCutAndWholeInItsTooltip) {
    Window w;
    auto* label = dynamic_cast<ui::ElidedLabel*>(w.GetDlgItem(1021));
    ASSERT_NE(label, nullptr) << "a one-line static with an id";
    // The caption has id -1, so it is looked up by object name and not through GetDlgItem.
    EXPECT_EQ(dynamic_cast<ui::ElidedLabel*>(w.GetWindow()->findChild<QLabel*>("label1")), nullptr)
        << "a caption of the template wraps as before";

    ui::SetControlText(label, "Ann");
    EXPECT_FALSE(label->IsElided());
    EXPECT_EQ(HoverAt(label, label->rect().center()), "");

    // The same label is filled again, so the cut state has to follow the text and not stay as
    // first computed.
    ui::SetControlText(label, kLong);
    EXPECT_TRUE(label->IsElided());
    EXPECT_EQ(ui::GetControlText(label), kLong) << "the program reads the whole text";
    EXPECT_FALSE(label->grab().toImage().isNull());
    EXPECT_EQ(HoverAt(label, label->rect().center()).toStdString(), kLong);
    QToolTip::hideText();
}

TEST(ElidedTextToolTips, AListItemTooLongForTheListHasItsWholeTextAsTooltip) {
    Window w;
    // The list sorts its items, and "Ann" comes before "Maximiliane", so the short text is row 0
    // and the long one row 1.
    w.list.AddString("Ann");
    w.list.AddString(kLong);
    QListView* view = w.list.GetListView();
    const auto centre = [&](int row) {
        return view->visualRect(view->model()->index(row, 0)).center();
    };
    // Items are as wide as the list, so a long one is cut at its edge.
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).width(), view->viewport()->width());
    EXPECT_EQ(HoverAt(view->viewport(), centre(0)), "");
    EXPECT_EQ(HoverAt(view->viewport(), centre(1)).toStdString(), kLong);
    // Two rows leave the bottom of the viewport empty, so a point 2 pixels above its lower edge
    // hits no item.
    EXPECT_EQ(HoverAt(view->viewport(), QPoint(5, view->viewport()->height() - 2)), "")
        << "below the items";
    QToolTip::hideText();
}

TEST(ElidedTextToolTips, AListViewCellTooNarrowForItsTextHasItsWholeTextAsTooltip) {
    Window w;
    // Widths of 60 and 300 give one row both cases: a name that is cut and an address that fits.
    w.results.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 60);
    w.results.InsertColumn(1, "Address", ui::LVCFMT_LEFT, 300);
    w.results.InsertItem(0, kLong);
    w.results.SetItemText(0, 1, "10.0.0.1");
    QTreeView* view = w.results.GetTreeView();
    const auto centre = [&](int column) {
        return view->visualRect(view->model()->index(0, column)).center();
    };
    EXPECT_EQ(HoverAt(view->viewport(), centre(0)).toStdString(), kLong);
    EXPECT_EQ(HoverAt(view->viewport(), centre(1)), "") << "the address fits its column";
    QToolTip::hideText();
}

}  // namespace
