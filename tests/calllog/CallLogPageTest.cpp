// The call log page on real widgets over a real call.log in the test's current folder: what it
// lists, refills, sorts, calls, deletes and clears, driven by clicks as a user drives it.
#include "CallLogWriter.h"
#include "calllog/CCallLogFile.h"
#include "calllog/CCallLogPage.h"
#include "calllog/ProtocolConnectType.h"
#include "events/CControlEvents.h"
#include "events/PublishedAddressBook.h"
#include "resources/Resources.h"
#include "store/CAddresses.h"
#include "support/FilePermissionsEnforced.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "support/SortedAddressList.h"
#include "support/TempDir.h"
#include "support/TestHost.h"
#include "ui/ApplicationServices.h"
#include "ui/CPropertySheet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using calllog_generator::EncodeCallLog;
using calllog_generator::EncodeHeader;
using calllog_generator::GeneratedRecord;
using testing_support::Child;
using testing_support::ModalDriver;
using testing_support::TestHost;

// Control ids on the call log page. The list is looked up with GetDlgItem, the buttons by an
// object name built from the id, so these numbers must match the ids in the page's template.
constexpr int kList = 232;
constexpr int kCall = 233;
constexpr int kDelete = 230;
constexpr int kDeleteAll = 234;

// Fills the fields the page shows and leaves reserved1 at its default, so Date and Time stay blank
// unless a test sets it. A deleted value of 1 makes a record that is in the file but not in the
// list.
GeneratedRecord Record(std::int32_t id, std::string name, std::string address,
                       std::string protocol = "TCP", std::uint16_t deleted = 0) {
    GeneratedRecord record;
    record.id = id;
    record.name = std::move(name);
    record.address = std::move(address);
    record.protocol = std::move(protocol);
    record.deleted = deleted;
    return record;
}

// Puts the call log page second on a sheet behind a filler page, so that a test can leave it and
// activate it again. The sheet is modal: everything done to it has to be queued on the driver
// before DoModal blocks.
class CallLogPageTest : public ::testing::Test {
  protected:
    // The current folder is switched before the page is ever shown, because tests and page alike
    // name the log by the relative path call.log.
    CallLogPageTest() : cwd(folder.Path()), sheet("Call Log Test") {
        sheet.AddPage(&otherPage);
        sheet.AddPage(&page);
        sheet.SetActivePage(1);
        page.SetControlEvents(&host);
        host.sheet = &sheet;
        // The hook captures this fixture, so the destructor has to put the previous hook back
        // before the counter goes away.
        previousBeep = ui::SetBeepHook([this] { ++beeps; });
    }
    ~CallLogPageTest() override { ui::SetBeepHook(previousBeep); }

    // The count goes into the encoding separately from the records. The tests pass the number of
    // records in the file, deleted ones included: three records with one deleted still give 3.
    void WriteLog(std::int32_t count, const std::vector<GeneratedRecord>& records) {
        folder.WriteFile("call.log", EncodeCallLog(count, records));
    }
    std::string LogBytes() const { return folder.ReadFile("call.log"); }

    // Shows the sheet on the call log page; `step` runs in it and must close it.
    int Show(ModalDriver::Step step) {
        // The step is queued first because DoModal does not return until the sheet closes. A step
        // may close it with Close() or by placing a call that the host accepts.
        driver.Then(std::move(step));
        return sheet.DoModal();
    }
    void Close() { sheet.PressButton(ui::PSBTN_OK); }

    QTreeView* List() {
        auto* view = dynamic_cast<QTreeView*>(page.GetDlgItem(kList));
        // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns a pointer.
        if (view == nullptr) ADD_FAILURE() << "no list view";
        return view;
    }
    int Rows() { return List()->model()->rowCount(); }
    std::string Text(int row, int column) {
        return List()->model()->index(row, column).data().toString().toStdString();
    }
    // Reads the rows in the order of the view's model, so comparing a column checks sorting and
    // content at once.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < Rows(); ++row) texts.push_back(Text(row, column));
        return texts;
    }
    void ClickItem(int row) {
        QTreeView* view = List();
        const QModelIndex index = view->model()->index(row, 0);
        // The row is scrolled into view before its rectangle is taken, since the click is sent to
        // a point in the viewport and has to land on the item.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    void ClickHeading(int column) {
        QHeaderView* header = List()->header();
        // Scrolls the column into reach first, then reads its viewport position, which the scroll
        // has changed. The click goes to the middle of the section, away from the edges where a
        // drag would resize it.
        List()->horizontalScrollBar()->setValue(header->sectionPosition(column));
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void ClickButton(int id) {
        // The object name is "ctl" followed by the id, so Call is found as ctl233.
        QTest::mouseClick(Child<QPushButton>(page.GetWindow(), QString("ctl%1").arg(id)),
                          Qt::LeftButton);
    }
    void SwitchAwayAndBack() {
        QTabWidget* tabs = Child<QTabWidget>(sheet.GetWindow(), "sheetTabs");
        // Tab 0 is the filler page and tab 1 the call log, so the second step activates the call
        // log page again.
        tabs->tabBar()->setCurrentIndex(0);
        tabs->tabBar()->setCurrentIndex(1);
    }
    // Whether the file marks the record deleted.
    bool MarkedDeleted(std::int32_t id) {
        // Opens the log through a reader of its own, so the answer comes from the file and not
        // from the page's state. Any failure of GetRecord reads as deleted, so ask about ids that
        // the log holds.
        CCallLogFile log;
        log.Open("call.log");
        CallLogRecord record;
        return !log.GetRecord(id, record);
    }

    // Members are built in this order and destroyed in reverse. The folder must exist before cwd
    // enters it and must outlive it, and both pages must outlive the sheet that was given their
    // addresses.
    testing_support::TempDir folder;
    testing_support::CurrentDirectory cwd;
    testing_support::RecordingMessageBox boxes;
    TestHost host;
    ui::CPropertyPage otherPage{*resources::FindDialog(resources::IDD_USER_NOTES)};
    CCallLogPage page;
    ui::CPropertySheet sheet;
    ModalDriver driver;
    // Counts over the whole test and is not reset between steps, so the expected values are
    // running totals.
    int beeps = 0;
    ui::BeepHook previousBeep;
};

TEST_F(CallLogPageTest, ListsLiveRecordsInIdOrderAndRefillsOnActivation) {
    WriteLog(3, {Record(1, "Ann Smith", "10.0.0.1"), Record(2, "Bob Jones", "10.0.0.2", "TCP", 1),
                 Record(3, "Carol White", "carol.example.com")});
    Show([&](QWidget*) {
        QTreeView* view = List();
        ASSERT_EQ(view->model()->columnCount(), 5);
        const char* headings[] = {"Name", "Address", "Protocol", "Date", "Time"};
        const int widths[] = {100, 150, 50, 100, 100};
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
            // The template's width, or the heading's text whole where that needs more.
            EXPECT_EQ(view->header()->sectionSize(c),
                      std::max(widths[c], view->header()->sectionSizeHint(c)));
            EXPECT_GT(view->header()->sectionSize(c),
                      view->header()->fontMetrics().horizontalAdvance(headings[c]));
        }
        ASSERT_EQ(Rows(), 2);
        EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann Smith", "Carol White"}));
        EXPECT_EQ(Column(1), (std::vector<std::string>{"10.0.0.1", "carol.example.com"}));
        EXPECT_EQ(Column(2), (std::vector<std::string>{"TCP", "TCP"}));
        EXPECT_EQ(Column(3), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(Column(4), (std::vector<std::string>{"", ""}));
        EXPECT_FALSE(view->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

        // The host appends a call; the next activation shows it, with five columns still.
        WriteLog(4,
                 {Record(1, "Ann Smith", "10.0.0.1"), Record(2, "Bob Jones", "10.0.0.2", "TCP", 1),
                  Record(3, "Carol White", "carol.example.com"), Record(4, "Dave", "10.0.0.4")});
        // Three activations instead of one, so that a refill which added to the old rows or
        // inserted the columns again would show up as duplicates.
        for (int i = 0; i < 3; ++i) SwitchAwayAndBack();
        EXPECT_EQ(view->model()->columnCount(), 5);
        EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann Smith", "Carol White", "Dave"}));
        Close();
    });
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(host.calls.empty());

    // A missing log is created empty and lists nothing.
    std::filesystem::remove("call.log");
    // The same page and sheet are shown a second time, so the page has to open the log anew on
    // each showing and cannot lean on what it read before.
    Show([&](QWidget*) {
        EXPECT_EQ(Rows(), 0);
        Close();
    });
    EXPECT_EQ(LogBytes(), EncodeHeader(0));
}

TEST_F(CallLogPageTest, HeadingsSortInFixedDirectionsCaseIgnored) {
    WriteLog(6, {Record(1, "bob", "10.0.0.9"), Record(2, "Ann", "b.example.com", "ABC"),
                 Record(3, "Carol", "A.example.com", "xyz"), Record(4, "ANDY", "10.0.0.1", "Xya"),
                 Record(5, "Émile", "10.0.0.5", "abd"), Record(6, "Eve", "10.0.0.6", "TCP")});
    Show([&](QWidget*) {
        ClickHeading(0);
        // In the address list's order: an accented name among its letter.
        const std::vector<std::string> byName = {"ANDY", "Ann", "bob", "Carol", "Émile", "Eve"};
        // Plain byte order would put "bob" and "Émile" after "Eve". With case ignored "ANDY"
        // precedes "Ann" because d comes before n, and "Émile" precedes "Eve" because m comes
        // before v.
        EXPECT_EQ(Column(0), byName);
        ClickHeading(0);
        EXPECT_EQ(Column(0), byName) << "a second click keeps the direction";
        ClickHeading(1);
        EXPECT_EQ(Column(1),
                  (std::vector<std::string>{"10.0.0.1", "10.0.0.5", "10.0.0.6", "10.0.0.9",
                                            "A.example.com", "b.example.com"}));
        ClickHeading(2);
        // Ignoring case, "ABC" precedes "abd" and "Xya" precedes "xyz" by their third letters.
        // Byte order would have put "TCP" and "Xya" ahead of "abd".
        EXPECT_EQ(Column(2), (std::vector<std::string>{"ABC", "abd", "TCP", "TCP", "Xya", "xyz"}));
        // Date and Time sort Z to A; their texts are all empty, so the order stays.
        const auto before = Column(0);
        ClickHeading(3);
        // The names show the row order here, as the sorted column is blank in every row. Equal
        // keys must therefore keep their places, which needs a stable sort.
        EXPECT_EQ(Column(0), before);
        ClickHeading(4);
        EXPECT_EQ(Column(0), before);
        Close();
    });
}

TEST_F(CallLogPageTest, DateAndTimeShowWhenTheHostWroteThemInItsForm) {
    std::vector<GeneratedRecord> records = {
        Record(1, "Ann", "10.0.0.1"), Record(2, "Bob", "10.0.0.2"), Record(3, "Carol", "10.0.0.3"),
        Record(4, "Dave", "10.0.0.4")};
    // The first and third texts have the expected form and are split at the space into Date and
    // Time. The second is free text and the fourth has a one-digit hour; each leaves both columns
    // blank.
    records[0].reserved1 = "2026-12-20 18:05:00";
    records[1].reserved1 = "written by another program";
    records[2].reserved1 = "2026-12-21 09:30:05";
    records[3].reserved1 = "2026-12-21 9:30:05";
    WriteLog(4, records);
    Show([&](QWidget*) {
        EXPECT_EQ(Column(3), (std::vector<std::string>{"2026-12-20", "", "2026-12-21", ""}));
        EXPECT_EQ(Column(4), (std::vector<std::string>{"18:05:00", "", "09:30:05", ""}));
        // Date sorts Z to A: the latest call first.
        ClickHeading(3);
        // Only the two dated rows are checked. The blank texts sort after them in descending order
        // and tie with each other.
        EXPECT_EQ(Column(0)[0], "Carol");
        EXPECT_EQ(Column(0)[1], "Ann");
        Close();
    });
}

TEST_F(CallLogPageTest, CallAsksTheHostThenCallsWithTheFixedMedia) {
    WriteLog(4, {Record(1, "Ann", "10.0.0.1"), Record(2, "Bob", "555-0100", "MOD"),
                 Record(3, "Nobody", ""), Record(4, "Carol", "carol.example.com")});
    // Accepts an address that contains a dot, so Bob's number is refused and Carol's host name is
    // accepted.
    host.rule = [](const std::string& address, const std::string&) {
        return address.find('.') != std::string::npos;
    };

    // No selection beeps; an empty address and a rejected one call nobody.
    Show([&](QWidget* window) {
        ClickButton(kCall);
        EXPECT_EQ(beeps, 1);
        // Row 2 is Nobody, whose address is empty. The page stops before asking the host, and
        // stays silent: the beep total is still 1 at the end of the test.
        ClickItem(2);
        ClickButton(kCall);
        EXPECT_TRUE(host.verified.empty()) << "nothing is asked for an empty address";
        EXPECT_TRUE(boxes.shown.empty());
        ClickItem(1);
        ClickButton(kCall);
        ASSERT_EQ(host.verified.size(), 1u);
        EXPECT_EQ(host.verified[0], (std::pair<std::string, std::string>{"555-0100", "MOD"}));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Not a valid address!");
        EXPECT_EQ(boxes.shown[0].caption, "Error!");
        EXPECT_EQ(boxes.shown[0].flags, platform::MB_OK);
        EXPECT_EQ(boxes.shown[0].owner, page.GetWindow());
        EXPECT_TRUE(window->isVisible());
        // Sorted by name, the selection stays on the entry it was on.
        ClickItem(3);
        ClickHeading(0);
        ASSERT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob", "Carol", "Nobody"}));
        // No Close() follows, because an accepted call ends the sheet by itself; the refused one
        // above left it open.
        ClickButton(kCall);
    });
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(host.calls.size(), 1u);
    const auto& call = host.calls[0];
    EXPECT_EQ(call.name, "Carol");
    EXPECT_EQ(call.address, "carol.example.com");
    // The call carries the record's protocol as logged, not the "TCP/IP" wording that the address
    // book uses for the same kind of connection.
    EXPECT_EQ(call.connectType, "TCP");
    EXPECT_EQ(call.videoFormat, "");
    EXPECT_EQ(call.audioFormat, "");
    EXPECT_TRUE(call.sendAudio && call.receiveAudio && call.sendVideo && call.receiveVideo);
    EXPECT_EQ(call.maxBandwidth, 28);
}

TEST_F(CallLogPageTest, DeleteMarksOneRecordAndDeleteAllClears) {
    WriteLog(3, {Record(1, "Ann", "10.0.0.1"), Record(2, "Bob", "10.0.0.2"),
                 Record(3, "Carol", "10.0.0.3")});
    const std::string before = LogBytes();
    Show([&](QWidget*) {
        ClickButton(kDelete);
        EXPECT_EQ(beeps, 1) << "Delete without a selection beeps";
        // The whole file is compared, so even a rewritten header would be noticed.
        EXPECT_EQ(LogBytes(), before);

        ClickItem(1);
        ClickButton(kDelete);
        // Row 1 holds id 2. Checking the neighbours as well catches a mix-up between row numbers,
        // which start at 0, and record ids, which start at 1 here.
        EXPECT_TRUE(MarkedDeleted(2));
        EXPECT_FALSE(MarkedDeleted(1));
        EXPECT_FALSE(MarkedDeleted(3));
        EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Carol"}));
        // With the selection gone, Call and Delete each beep, taking the total from 1 to 3.
        ClickButton(kCall);
        ClickButton(kDelete);
        EXPECT_EQ(beeps, 3) << "after Delete nothing is selected";

        // Delete All keeps the remembered selection, which now names no item.
        ClickItem(1);
        ClickButton(kDeleteAll);
        EXPECT_EQ(LogBytes(), EncodeHeader(0));
        EXPECT_EQ(Rows(), 0);
        // The log is rewritten behind the page's back and the list is still empty. The remembered
        // row 1 lies past the end even of this log, whose single record would be row 0.
        WriteLog(1, {Record(1, "Dave", "10.0.0.4")});
        const std::string one = LogBytes();
        // Every address is accepted, so the absence of a call can only come from the page and not
        // from a refusal by the host.
        host.rule = [](const std::string&, const std::string&) { return true; };
        ClickButton(kCall);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_TRUE(host.verified.empty());
        ClickButton(kDelete);
        EXPECT_EQ(LogBytes(), one) << "a selection past the end marks nothing";
        EXPECT_EQ(Column(0), (std::vector<std::string>{"Dave"})) << "the list is refilled";
        // The total stays at 3: a remembered row counts as a selection, so neither button beeps
        // even though the row names no item.
        EXPECT_EQ(beeps, 3);
        Close();
    });
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CallLogPageTest, ReadOnlyLogIsListedAndSaysWhyNothingIsDeleted) {
    WriteLog(2, {Record(1, "Ann", "10.0.0.1"), Record(2, "Bob", "10.0.0.2")});
    const std::string before = LogBytes();
    std::filesystem::permissions("call.log", std::filesystem::perms::owner_read);
    const testing_support::FilePermissionsEnforced enforced;
    // The window is noted while the sheet is open because the boxes are checked after it has
    // closed. The pointer is compared and not dereferenced.
    const void* pageWindow = nullptr;
    Show([&](QWidget*) {
        pageWindow = page.GetWindow();
        EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
        // An item has to be selected, or Delete would stop at the beep and not get as far as the
        // read-only log.
        ClickItem(0);
        ClickButton(kDelete);
        ClickButton(kDeleteAll);
        EXPECT_EQ(Column(0), (std::vector<std::string>{"Ann", "Bob"}));
        Close();
    });
    EXPECT_EQ(LogBytes(), before);
    // One box for each button: Delete and Delete All both report the reason.
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) {
        // A reverse search limited to position 0 returns 0 only when the text begins with the
        // phrase, so this is a prefix test.
        EXPECT_EQ(box.text.rfind("The call log is read-only, so no entry can be deleted:", 0), 0u);
        EXPECT_NE(box.text.find("call.log"), std::string::npos);
        EXPECT_EQ(box.owner, pageWindow);
    }
}

// The list's pop-up, as the desktop delivers each way of asking for it, over a published
// address book of its own.
class CallLogMenuTest : public CallLogPageTest {
  protected:
    // The book is opened before it is published. The two publications are declared after the book
    // and the list they point to, so they are destroyed first.
    CallLogMenuTest() {
        EXPECT_TRUE(book.OpenOrCreate());
        storePublication.Publish(&book);
        listPublication.Publish(&addressList);
    }

    // Queue ExpectMenu before calling this. The request is sent synchronously between press and
    // release, and the menu has been read and closed by the time the function returns, so callers
    // can check its items on the next line.
    void RightClickItem(int row) {
        QTreeView* view = List();
        QWidget* viewport = view->viewport();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    }
    // The Menu key: the platform asks for the menu at the current item.
    void PressMenuKey() {
        QTreeView* view = List();
        // The cursor rectangle of an item view is that of its current item, so an earlier click
        // decides which record the menu is for. The request goes to the view, which has the
        // keyboard, and not to its viewport.
        const QPoint at = view->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at,
                                  view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view, &request);
    }
    // The next menu's items as "text" or "(text)" when greyed; then `choose` (-1: Escape).
    void ExpectMenu(std::vector<std::string>* items, int choose = -1) {
        // Runs once the menu is up, so items must outlive it. Texts are appended, which is why
        // callers clear the vector between menus, and choose counts actions from 0: 0 adds, 1
        // calls, 2 deletes.
        driver.Then([items, choose](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                const std::string text = action->text().toStdString();
                items->push_back(action->isEnabled() ? text : "(" + text + ")");
            }
            if (choose < 0) {
                QTest::keyClick(menu, Qt::Key_Escape);
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, {},
                                  menu->actionGeometry(menu->actions().at(choose)).center());
            }
        });
    }
    // Takes the names from the published list and not from the store, so it shows whether the page
    // told the list about the new entry.
    std::vector<std::string> BookNames() {
        std::vector<std::string> names;
        for (const auto& item : addressList.items) names.push_back(item.text);
        return names;
    }

    CAddresses book{(folder / "address.mdb").string()};
    testing_support::SortedAddressList addressList;
    events::CAddressStorePublication storePublication;
    events::CAddressListPublication listPublication;
};

TEST_F(CallLogMenuTest, AddToAddressBookAddsTheCallerOnceWithTheTypeOfItsProtocol) {
    WriteLog(3, {Record(1, "Ann Smith", "10.0.0.1"), Record(2, "Bo Berg", "555-0100", "Mod"),
                 Record(3, "Cy", "cy@example.com", "TCP")});
    book.NewRecord();
    // Differs from the logged caller in case, and the address below by a leading space. The menu
    // item must be greyed all the same, so the comparison has to ignore both.
    book.SetName("ann smith");
    book.SetAddress(" 10.0.0.1");
    book.SaveRecord();
    const std::vector<std::string> addable = {"&Add to Address Book", "&Call", "&Delete"};
    const std::vector<std::string> greyed = {"(&Add to Address Book)", "&Call", "&Delete"};
    Show([&](QWidget*) {
        // Ann is in the book already.
        std::vector<std::string> items;
        ExpectMenu(&items);
        RightClickItem(0);
        EXPECT_EQ(items, greyed);

        items.clear();
        ExpectMenu(&items, 0);
        RightClickItem(1);
        EXPECT_EQ(items, addable);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "User Added!");
        EXPECT_EQ(boxes.shown[0].caption, "User Location Service");
        EXPECT_EQ(boxes.shown[0].owner, page.GetWindow());
        EXPECT_EQ(BookNames(), (std::vector<std::string>{"ann smith", "Bo Berg"}));

        // Now greyed for Bo too, from the Menu key on the selected record.
        items.clear();
        ExpectMenu(&items);
        // The right click on row 1 also made Bo the current item, so the key asks for his menu
        // without another click.
        PressMenuKey();
        EXPECT_EQ(items, greyed);

        // Shift+F10 on Cy, and Delete from the menu.
        ClickItem(2);
        items.clear();
        ExpectMenu(&items, 2);
        // Here the keystroke itself is sent with no request event after it, so the list must open
        // the menu in answer to the key.
        QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(items, addable);
        EXPECT_TRUE(MarkedDeleted(3));
        EXPECT_EQ(Rows(), 2);
        Close();
    });
    // The entry saved at the start took id 1, so the added caller is expected under id 2.
    ASSERT_TRUE(book.SeekID(2));
    EXPECT_EQ(book.GetName(), "Bo Berg");
    EXPECT_EQ(book.GetAddress(), "555-0100");
    EXPECT_EQ(book.GetConnectType(), "Modem");
    // Still the one box from adding Bo: deleting from the menu shows none.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(CallLogMenuTest, ACallerWithANameLongerThanTheBookHoldsIsAddedOnce) {
    const std::string name(53, 'n');  // the log holds 55 bytes of a name, the book 50 characters
    WriteLog(1, {Record(1, name, "10.0.0.9")});
    const std::vector<std::string> addable = {"&Add to Address Book", "&Call", "&Delete"};
    const std::vector<std::string> greyed = {"(&Add to Address Book)", "&Call", "&Delete"};
    Show([&](QWidget*) {
        std::vector<std::string> items;
        ExpectMenu(&items, 0);
        RightClickItem(0);
        EXPECT_EQ(items, addable);
        // The 53 characters are cut to the first 50 when stored.
        EXPECT_EQ(BookNames(), (std::vector<std::string>{name.substr(0, 50)}));
        items.clear();
        ExpectMenu(&items);
        PressMenuKey();
        // The logged name must be cut to 50 characters before it is compared with the book.
        // Otherwise the 53-character name would match nothing and the caller could be added again
        // and again.
        EXPECT_EQ(items, greyed);
        Close();
    });
}

TEST_F(CallLogMenuTest, CallFromTheMenuCallsAsTheButtonDoes) {
    WriteLog(1, {Record(1, "Ann Smith", "10.0.0.1")});
    host.rule = [](const std::string&, const std::string&) { return true; };
    Show([&](QWidget*) {
        std::vector<std::string> items;
        ExpectMenu(&items, 1);
        // Nothing closes the sheet here; choosing Call does, just as the button does.
        RightClickItem(0);
    });
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "Ann Smith");
    EXPECT_EQ(host.calls[0].address, "10.0.0.1");
    EXPECT_EQ(host.calls[0].connectType, "TCP");
}

TEST(ProtocolConnectTypeTest, TheProtocolOrElseTheAddressGivesTheType) {
    // Each row is protocol, address and expected type. A known protocol wins over the address, so
    // "Mod" with a dotted address is still Modem. An empty or unknown one falls back to the
    // address: dotted gives TCP/IP, a phone number gives Modem, and neither gives an empty type.
    const char* const rows[][3] = {
        {"TCP", "ann@example.com", "TCP/IP"},
        {"tcp", "555-0100", "TCP/IP"},
        {"IP", "10.0.0.1", "TCP/IP"},
        {"H.3", "10.0.0.1", "TCP/IP"},
        {"UDP", "x", "TCP/IP"},
        {"Mod", "10.0.0.1", "Modem"},
        {"MOD", "555", "Modem"},
        {"PST", "555", "Modem"},
        {"ISD", "555", "Modem"},
        {"", "555-0100", "Modem"},
        {"XYZ", "10.0.0.1", "TCP/IP"},
        {"", "", ""},
        {"?", "a b", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ConnectTypeOfProtocol(row[0], row[1]), row[2]) << row[0] << " " << row[1];
    }
}

}  // namespace
