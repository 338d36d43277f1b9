// Combo box, list view, picture statics and bitmap buttons on real widgets, with the
// notifications a user's actions raise and the quiet of the program's own changes.
#include "ui/CButton.h"
#include "ui/CComboBox.h"
#include "ui/CDataExchange.h"
#include "ui/CDialog.h"
#include "ui/CImageList.h"
#include "ui/CListView.h"
#include "ui/CStatic.h"
#include "ui/Notifications.h"
#include "ui/QuietUpdate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Exercises the ui wrappers for a combo box, list view, picture and bitmap button on live Qt
// widgets. ControlsWindow builds the controls from the template below, ties a wrapper to each by
// its id in DoDataExchange, and records the commands and notifications that reach it. Each test
// makes its own window, so the records start empty, then acts either through a wrapper or on the
// Qt widget beneath. The rule under test is that changes made through a wrapper stay quiet, while
// changes on the widget itself count as the user's unless a QuietUpdate is in force.
constexpr std::array kControls{
    ui::ControlTemplate{218, ui::ControlKind::ComboBox, "", 6, 6, 120, 60,
                        ui::kDropDownList | ui::kSort | ui::kVScroll},
    ui::ControlTemplate{219, ui::ControlKind::ListView, "", 6, 24, 200, 80,
                        ui::kReport | ui::kBorder},
    ui::ControlTemplate{1033, ui::ControlKind::Bitmap, "", 210, 6, 40, 30,
                        ui::kCenterImage | ui::kSunken},
    ui::ControlTemplate{229, ui::ControlKind::PushButton, "Mirabol&d", 210, 50, 61, 17,
                        ui::kOwnerDrawBitmap},
};
constexpr ui::DialogTemplate kTemplate{970, "Controls",      0, 0,        280,
                                       120, "MS Sans Serif", 8, kControls};

class ControlsWindow : public ui::CDialog {
  public:
    // By the time the body runs all members exist, so overrides reached from here find the
    // wrappers and records ready. Overrides of a class derived from this one would not be called
    // yet.
    ControlsWindow() : CDialog(kTemplate) {
        host.resize(600, 400);
        CreateChildWindow(&host);
        host.show();
    }
    // Takes the window down while the wrappers are still alive. Members are destroyed in reverse
    // order, so host, declared first, goes last; left to it, the widgets would outlive the
    // wrappers tied to them.
    ~ControlsWindow() override { DestroyWindow(); }

    QWidget host;
    ui::CComboBox servers;
    ui::CListView results;
    ui::CStatic picture;
    ui::CButton logo;
    std::string server;
    // Pairs of control id and notification code, in the order of arrival.
    std::vector<std::pair<int, int>> commands;
    std::vector<ui::NMLISTVIEW> notes;

  protected:
    // Serves both directions of UpdateData: false puts server into the combo box, true reads the
    // box back into server.
    void DoDataExchange(ui::CDataExchange* pDX) override {
        ui::DDX_Control(pDX, 218, servers);
        ui::DDX_Control(pDX, 219, results);
        ui::DDX_Control(pDX, 1033, picture);
        ui::DDX_Control(pDX, 229, logo);
        ui::DDX_CBString(pDX, 218, server);
    }
    bool OnCommand(int id, int code) override {
        commands.emplace_back(id, code);
        return true;
    }
    // The control id is dropped, as the template has a single list view and all notes come from
    // it.
    bool OnNotify(int, const ui::NMLISTVIEW& info) override {
        notes.push_back(info);
        return true;
    }
};

QPixmap Filled(int width, int height) {
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined content until it is filled.
    pixmap.fill(Qt::red);
    return pixmap;
}

TEST(Controls, SortedComboBoxSelectsQuietlyAndExchangesItsText) {
    ControlsWindow w;
    for (const char* name : {"uls.zeta.net", "ULS.alpha.net", "uls.beta.net"})
        w.servers.AddString(name);
    ASSERT_EQ(w.servers.GetCount(), 3);
    EXPECT_EQ(w.servers.GetLBText(0), "ULS.alpha.net");
    EXPECT_EQ(w.servers.GetLBText(2), "uls.zeta.net");
    // The box is still without a selection, so the program has to choose one itself.
    EXPECT_EQ(w.servers.GetCurSel(), ui::CB_ERR) << "adding selects nothing";
    // Starting at -1 searches from the top, and the match ignores case.
    EXPECT_EQ(w.servers.FindStringExact(-1, "ULS.BETA.NET"), 1);
    EXPECT_EQ(w.servers.SetCurSel(2), 2);
    EXPECT_TRUE(w.commands.empty());

    // Only the beginning of an entry: the exchange selects the first one that starts with it, here
    // "uls.beta.net" at index 1.
    w.server = "uls.b";
    ASSERT_TRUE(w.UpdateData(false));
    EXPECT_EQ(w.servers.GetCurSel(), 1);
    w.servers.GetComboBox()->setCurrentIndex(0);  // as the user's pick from the list does
    ASSERT_TRUE(w.UpdateData(true));
    EXPECT_EQ(w.server, "ULS.alpha.net");
    // Exactly one command, from the direct change on the widget. SetCurSel and UpdateData(false)
    // also moved the selection but left no trace.
    EXPECT_EQ(w.commands, (std::vector<std::pair<int, int>>{{218, ui::CBN_SELCHANGE}}));
}

TEST(Controls, ListViewHasColumnsImagesDataAndNotifiesTheUsersActions) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    ui::CImageList images;
    images.Create(16, 16);
    EXPECT_EQ(images.Add(QIcon(Filled(16, 16))), 0);
    EXPECT_EQ(images.Add(QIcon(Filled(16, 16))), 1);
    w.results.SetImageList(images);
    EXPECT_EQ(w.results.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 125), 0);
    EXPECT_EQ(w.results.InsertColumn(1, "E-Mail", ui::LVCFMT_LEFT, 100), 1);
    QTreeView* tree = w.results.GetTreeView();
    EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), "E-Mail");
    EXPECT_EQ(tree->columnWidth(0), 125);

    struct Row {
        const char* name;
        const char* mail;
        int image;
    };
    int row = 0;
    for (const Row& r : {Row{"Zed", "zed@example.org", 1}, Row{"Anna", "anna@example.org", 0}}) {
        const int item = w.results.InsertItem(row, r.name, r.image);
        w.results.SetItemText(item, 1, r.mail);
        // row goes up only here, after InsertItem has used it, so Zed gets row 0 with data 10000
        // and Anna row 1 with data 10001.
        w.results.SetItemData(item, 10000 + row++);
    }
    EXPECT_EQ(w.results.GetItemCount(), 2);
    EXPECT_EQ(w.results.GetItemText(1, 1), "anna@example.org");
    EXPECT_EQ(w.results.GetItemImage(0), 1);
    // There are just two columns; an index beyond them is refused and adds no column.
    EXPECT_FALSE(w.results.SetItemText(0, 5, "no such column"));
    w.results.SetSelection(1);
    EXPECT_EQ(w.results.GetNextItem(-1, ui::LVNI_SELECTED), 1);
    EXPECT_TRUE(w.notes.empty()) << "the program's selection is quiet";

    // The user clicks the first row, then a column heading.
    const QRect first = tree->visualRect(tree->model()->index(0, 0));
    // The click goes to the viewport, since visualRect is in viewport coordinates and that is
    // where an item view receives its mouse events.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(w.results.GetNextItem(-1, ui::LVNI_SELECTED), 0);
    // Ten pixels into the second heading keeps clear of the border, where a press would begin to
    // resize the column.
    const int headingX = tree->header()->sectionViewportPosition(1) + 10;
    QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, {}, QPoint(headingX, 5));
    // One click on a row makes two notes, first for row 1 losing the selection and then for row 0
    // gaining it. The third is the click on the heading.
    ASSERT_EQ(w.notes.size(), 3u);
    EXPECT_EQ(w.notes[0].code, ui::LVN_ITEMCHANGED);
    EXPECT_EQ(w.notes[0].iItem, 1);
    EXPECT_EQ(w.notes[0].uOldState, ui::LVIS_SELECTED);
    EXPECT_EQ(w.notes[1].iItem, 0);
    EXPECT_TRUE(w.notes[1].uNewState & ui::LVIS_SELECTED);
    EXPECT_EQ(w.notes[2].code, ui::LVN_COLUMNCLICK);
    EXPECT_EQ(w.notes[2].iSubItem, 1);

    // Sorting by item data in reverse, then emptying.
    w.results.SortItems([](std::int32_t a, std::int32_t b) { return b - a; });
    // b - a puts the larger data first, so Anna with 10001 moves above Zed with 10000, and texts
    // and data travel together.
    EXPECT_EQ(w.results.GetItemText(0, 0), "Anna");
    EXPECT_EQ(w.results.GetItemData(0), 10001);
    EXPECT_TRUE(w.results.DeleteAllItems());
    EXPECT_EQ(w.results.GetItemCount(), 0);
    // Neither the sort nor deleting the selected row has added a note.
    EXPECT_EQ(w.notes.size(), 3u);
}

TEST(Controls, ComboBoxInsertsAtAPositionKeepingItsSelection) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    w.servers.AddString("uls.beta.net");
    w.servers.AddString("uls.delta.net");
    w.servers.SetCurSel(1);
    struct Case {
        int index;
        const char* text;
        int answer;
    };
    // Inserting never sorts, even in a sorted combo box.
    for (const Case& c : {Case{0, "zz first", 0}, Case{-1, "aa last", 3}, Case{2, "mid", 2},
                          Case{9, "past the end", ui::CB_ERR}}) {
        // Traced from beta, delta: index 0 gives zz, beta, delta; -1 appends and answers 3; index
        // 2 puts "mid" before delta. Index 9 is beyond the five entries, so it answers CB_ERR and
        // inserts nothing.
        EXPECT_EQ(w.servers.InsertString(c.index, c.text), c.answer) << c.text;
    }
    std::vector<std::string> texts;
    for (int i = 0; i < w.servers.GetCount(); ++i) texts.push_back(w.servers.GetLBText(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"zz first", "uls.beta.net", "mid", "uls.delta.net",
                                               "aa last"}));
    // The selection belongs to the entry, not the position: delta was chosen at index 1 and is now
    // at index 3, and that shift raises no command.
    EXPECT_EQ(w.servers.GetLBText(w.servers.GetCurSel()), "uls.delta.net");
    EXPECT_TRUE(w.commands.empty());
}

TEST(Controls, OneQuietScopeSilencesEveryControlOfTheWindowAndNests) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    for (const char* name : {"a", "b", "c"}) w.servers.AddString(name);
    w.results.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 100);
    w.results.InsertItem(0, "Anna");
    QComboBox* combo = w.servers.GetComboBox();
    QTreeView* tree = w.results.GetTreeView();
    {
        // The scope must be a named object, for a temporary would end at this very line. Set on
        // the window, it covers the controls inside it as well.
        const ui::QuietUpdate outer(w.GetWindow());
        {
            const ui::QuietUpdate inner(combo);
            // Covered by both scopes; the end of the inner one must not bring notifications back
            // while the outer one lasts.
            combo->setCurrentIndex(1);
        }
        EXPECT_TRUE(ui::QuietUpdate::IsActive(tree)) << "the outer scope still holds";
        // Goes past the wrapper to the selection model, so only the outer scope keeps this quiet.
        tree->selectionModel()->select(tree->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    EXPECT_TRUE(w.commands.empty());
    EXPECT_TRUE(w.notes.empty());
    EXPECT_FALSE(ui::QuietUpdate::IsActive(combo));
    combo->setCurrentIndex(2);  // outside any scope: as the user's pick
    EXPECT_EQ(w.commands, (std::vector<std::pair<int, int>>{{218, ui::CBN_SELCHANGE}}));
}

TEST(Controls, ListViewBulkInsertDataIndexAndColumnSortAtScale) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    w.results.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 100);
    w.results.InsertColumn(1, "Calls", ui::LVCFMT_RIGHT, 60);
    constexpr int kRows = 5000;
    std::vector<ui::ListViewItem> rows;
    // Each row holds its texts, an image of -1 and data i + 1, so at first the data is one more
    // than the row index.
    for (int i = 0; i < kRows; ++i) {
        // Names repeat every 100 rows, so the sort's stability shows.
        rows.push_back(
            {{"user" + std::to_string(i % 100), std::to_string((i * 37) % 1000)}, -1, i + 1});
    }
    EXPECT_EQ(w.results.InsertItems(0, std::move(rows)), 0);
    ASSERT_EQ(w.results.GetItemCount(), kRows);
    // Data 1234 was given to row 1233; data that no row holds answers -1.
    EXPECT_EQ(w.results.FindItemData(1234), 1233);
    EXPECT_EQ(w.results.FindItemData(-5), -1);

    // Rows inserted in the middle shift the index; a column added first shifts the texts.
    EXPECT_EQ(w.results.InsertItems(10, {{{"early", "0"}, -1, 90001}, {{"late"}, -1, 90002}}), 10);
    // Two rows went in above it, so row 1233 is now 1235. The second new row, "late", sits at 11
    // and was given just one text.
    EXPECT_EQ(w.results.FindItemData(1234), 1235);
    EXPECT_EQ(w.results.FindItemData(90002), 11);
    EXPECT_EQ(w.results.GetItemText(11, 1), "") << "a missing text is empty";
    ASSERT_TRUE(w.results.DeleteItem(0));
    // Deleting row 0 moves each later row up by one, "early" from 10 to 9.
    EXPECT_EQ(w.results.FindItemData(90001), 9);
    ASSERT_TRUE(w.results.SetItemData(9, 7));
    // Data 7 started in row 6 and moved to row 5 with the deletion. Row 9 now holds it too, and
    // the lower row wins. The value that row 9 held before must be gone from the index.
    EXPECT_EQ(w.results.FindItemData(7), 5) << "the first row holding the data";
    EXPECT_EQ(w.results.FindItemData(90001), -1);

    w.results.SetSelection(w.results.FindItemData(90002));
    // std::stoi throws on an empty string, and "late" has no number of calls, so an empty text
    // counts as 0. The values stay below 1000, so the difference cannot overflow.
    const auto byNumber = [](const std::string& a, const std::string& b) {
        return std::stoi(a.empty() ? "0" : a) - std::stoi(b.empty() ? "0" : b);
    };
    // The last argument asks for descending order, so in the loop below each row must hold at
    // least as many calls as the next.
    w.results.SortItemsByColumn(1, byNumber, true);
    const int count = w.results.GetItemCount();
    for (int i = 1; i < count; ++i)
        ASSERT_GE(byNumber(w.results.GetItemText(i - 1, 1), w.results.GetItemText(i, 1)), 0) << i;
    // The row index has changed with the sort, so the selected row is looked up again and
    // recognised by its data.
    const int selected = w.results.GetNextItem(-1, ui::LVNI_SELECTED);
    EXPECT_EQ(w.results.GetItemData(selected), 90002) << "the selection stays with its row";
    EXPECT_EQ(w.results.FindItemData(90002), selected);

    w.results.SortItemsByColumn(0);
    // Equal names keep the order they had: descending by calls.
    for (int i = 1; i < count; ++i) {
        const std::string previous = w.results.GetItemText(i - 1, 0);
        const std::string name = w.results.GetItemText(i, 0);
        // Names are compared as plain text, not as numbers, so "user10" comes before "user2".
        ASSERT_LE(previous, name) << i;
        if (previous == name) {
            // Within one name the calls must still run downwards from the sort before; only a
            // stable sort keeps that.
            ASSERT_GE(byNumber(w.results.GetItemText(i - 1, 1), w.results.GetItemText(i, 1)), 0);
        }
    }
    EXPECT_TRUE(w.notes.empty()) << "inserts, deletes and sorts are the program's";

    EXPECT_EQ(w.results.InsertColumn(1, "Address", ui::LVCFMT_LEFT, 80), 1);
    EXPECT_EQ(w.results.GetItemText(0, 1), "");
    // Row 0 is "early" after the sort by name, and its "0" must now be found in column 2. The
    // width of 60 moves along with the column.
    EXPECT_FALSE(w.results.GetItemText(0, 2).empty()) << "the calls moved one column on";
    EXPECT_EQ(w.results.GetTreeView()->columnWidth(2), 60);
}

// A width too small for a column's heading is widened to show the heading whole, at the start
// or when set later; a larger one stays as given.
TEST(Controls, ListViewColumnsAreNeverNarrowerThanTheirHeading) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    QTreeView* tree = w.results.GetTreeView();
    EXPECT_EQ(w.results.InsertColumn(0, "Protocol", ui::LVCFMT_LEFT, 10), 0);
    const int heading = tree->header()->fontMetrics().horizontalAdvance("Protocol");
    // Strictly wider than the bare text, measured in the header's own font, because a heading also
    // needs room for its margins.
    EXPECT_GT(tree->columnWidth(0), heading);
    // Answers true although the width asked for was too small and a larger one was set.
    EXPECT_TRUE(w.results.SetColumnWidth(0, 5));
    EXPECT_GT(tree->columnWidth(0), heading);
    EXPECT_TRUE(w.results.SetColumnWidth(0, 300));
    EXPECT_EQ(tree->columnWidth(0), 300);
}

TEST(Controls, ListViewSortsByAKeyMadeOncePerRow) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    w.results.InsertColumn(0, "Name", ui::LVCFMT_LEFT, 100);
    w.results.InsertItems(0, {{{"bob"}, -1, 1},
                              {{"Ann"}, -1, 2},
                              {{"BOB"}, -1, 3},
                              {{"carol"}, -1, 4},
                              {{"ann"}, -1, 5}});
    // The row "BOB", whose key equals that of "bob", so a sort that mixed up equal rows would show
    // in the selection.
    w.results.SetSelection(w.results.FindItemData(3));
    int made = 0;
    // Counts its own calls through the captured reference. A sort that made keys anew for each
    // comparison would call it more often than there are rows.
    const auto lower = [&made](const std::string& text) {
        ++made;
        std::string key = text;
        // The cast matters: std::tolower is undefined for negative values, which a plain char may
        // hold.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return key;
    };
    // Lists the data of the rows from top to bottom, which identifies each row wherever a sort has
    // put it.
    const auto order = [&w] {
        std::vector<std::int32_t> data;
        for (int i = 0; i < w.results.GetItemCount(); ++i) data.push_back(w.results.GetItemData(i));
        return data;
    };
    w.results.SortItemsByColumnKey(0, lower);
    EXPECT_EQ(made, 5) << "one key per row";
    // The keys are bob, ann, bob, carol, ann. Both ann rows come first as 2, 5, then bob as 1, 3,
    // then carol as 4.
    EXPECT_EQ(order(), (std::vector<std::int32_t>{2, 5, 1, 3, 4})) << "stable among equal keys";
    w.results.SortItemsByColumnKey(0, lower, true);
    // Descending is not the ascending list turned round, which would give 4, 3, 1, 5, 2: equal
    // keys keep the order they had.
    EXPECT_EQ(order(), (std::vector<std::int32_t>{4, 1, 3, 2, 5}));
    EXPECT_EQ(w.results.GetItemData(w.results.GetNextItem(-1, ui::LVNI_SELECTED)), 3)
        << "the selection stays with its row";
    EXPECT_TRUE(w.notes.empty());
}

TEST(Controls, PictureStaticFitsItsClientAreaAndBitmapButtonsShowNoText) {
    ControlsWindow w;
    ASSERT_TRUE(w.UpdateData(false));
    const QSize client = w.picture.GetClientSize();
    ASSERT_FALSE(client.isEmpty());
    for (const QSize given : {QSize(8, 8), QSize(400, 100), QSize(30, 200)}) {
        w.picture.SetBitmap(Filled(given.width(), given.height()));
        const QSize shown = w.picture.GetBitmap().size();
        EXPECT_LE(shown.width(), client.width());
        EXPECT_LE(shown.height(), client.height());
        // The branch depends on the client area found at run time, because template sizes are
        // dialog units and their size in pixels follows the font.
        if (given.width() <= client.width() && given.height() <= client.height()) {
            EXPECT_EQ(shown, given) << "small pictures keep their size";
        } else {
            // A picture that is too large is shrunk only as far as needed, so at least one side
            // must fill the client area exactly.
            EXPECT_TRUE(shown.width() == client.width() || shown.height() == client.height());
        }
    }
    // The cast gives null if the control is not a push button, which the next check catches before
    // the pointer is used.
    auto* button = qobject_cast<QPushButton*>(w.GetDlgItem(229));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->text().isEmpty());
    // The button shows no text, yet its name stays available to screen readers, without the
    // ampersand that marks the shortcut letter in "Mirabol&d".
    EXPECT_EQ(button->accessibleName(), "Mirabold");
    w.logo.SetBitmap(Filled(90, 26));
    // Unlike the picture, a button's bitmap is not fitted to the control; the icon takes the size
    // of the bitmap.
    EXPECT_EQ(button->iconSize(), QSize(90, 26));
}

}  // namespace
