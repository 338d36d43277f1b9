// The ULS search page driven as a user drives it, against a real slapd on loopback: the server
// box and the settings, searches and "More...", the columns, icons and sort, Call and Add, and
// servers that refuse, never answer or stop in the middle.
#include "DirectoryPageFixture.h"

#include "directory/CUlsSearchPropPage.h"
#include "platform/messagebox/MessageBox.h"
#include "settings/SettingsFile.h"
#include "ui/ApplicationServices.h"
#include "ui/ListViewModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

using testing_support::DeadPort;
using testing_support::DirectoryPageTest;
using testing_support::MuteServer;
using testing_support::TypeText;

// Drives the ULS page through its real widgets, which the helpers look up by control id: 218 is
// the server box, 219 the result list, 224 the keyword, 225 Search or "More...", 227 Add and 228
// Call. They need the sheet that ShowSearch puts up, so they belong inside its step, while server
// lists and settings have to be written before it.
class UlsSearchPageTest : public DirectoryPageTest {
  protected:
    // Opens the sheet on the ULS page; `step` runs in it and must close it.
    int ShowSearch(testing_support::ModalDriver::Step step) {
        // The sheet takes its first page from the settings, so this has to be written before Show.
        // Index 2 is the page that SearchPage() fetches.
        SettingsFile::WriteActivePage(2);
        return Show(std::move(step));
    }
    CUlsSearchPropPage& SearchPage() {
        return *dynamic_cast<CUlsSearchPropPage*>(Sheet().GetPage(2));
    }
    // An id that is missing, or that belongs to another widget type, is recorded as a nonfatal
    // failure and null is returned. The callers use the pointer without a check of their own, so
    // an id passed here has to exist with the type asked for.
    template <typename T = QWidget>
    T* SearchControl(int id) {
        auto* control = dynamic_cast<T*>(SearchPage().GetDlgItem(id));
        if (control == nullptr) ADD_FAILURE() << "no control " << id;
        return control;
    }
    QTreeView* Results() { return SearchControl<QTreeView>(219); }
    // The model behind the view, for what the shown texts cannot tell: each row's icon number and
    // its data value.
    ui::ListViewModel* Rows() { return dynamic_cast<ui::ListViewModel*>(Results()->model()); }
    int RowCount() { return Results()->model()->rowCount(); }
    std::string Cell(int row, int column) {
        return Results()->model()->index(row, column).data().toString().toStdString();
    }
    // Texts come in the order the rows stand now. The result can therefore check a sort, and
    // comparing it with an earlier copy tells one batch of users from the next.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (int row = 0; row < RowCount(); ++row) texts.push_back(Cell(row, column));
        return texts;
    }
    // The caption shows which state the page is in: "More..." means the next press goes on with
    // the last search, "&Search" that it starts a new one. Qt keeps the ampersand of the shortcut
    // in text(), so comparisons must include it.
    QString SearchText() { return SearchControl<QPushButton>(225)->text(); }
    QComboBox* Servers() { return SearchControl<QComboBox>(218); }
    std::vector<std::string> ServerNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Servers()->count(); ++i)
            names.push_back(Servers()->itemText(i).toStdString());
        return names;
    }
    // Empties the edit first, since the typed text would otherwise join whatever an earlier search
    // left there. The typing goes to the widget named "ctl224" below the page's window, the same
    // control that id 224 finds.
    void SetKeyword(const QString& text) {
        auto* keyword = SearchControl<QLineEdit>(224);
        keyword->selectAll();
        keyword->del();
        TypeText(SearchPage().GetWindow(), "ctl224", text);
    }
    void Press(int id) {
        auto* button = SearchControl<QPushButton>(id);
        // A disabled button would swallow the click and the test would fail later for no visible
        // reason. The assertion leaves only Press(); the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(button->isEnabled()) << id << " is disabled";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Search() { Press(225); }
    // Searches for the keyword and waits until `rows` results are listed.
    bool SearchFor(const QString& keyword, int rows) {
        SetKeyword(keyword);
        Search();
        // The wait is for at least `rows` results. A test that cares about the exact number has to
        // compare RowCount() itself afterwards.
        return WaitFor([&] { return RowCount() >= rows; });
    }
    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the view. It lands in the middle of the first column's cell.
    void ClickRow(int row) {
        QTreeView* view = Results();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Aims at the middle of the heading, because a press near a section's edge would start a
    // resize instead of a sort. With unscrolled columns 125 and 100 wide, heading 1 is clicked at
    // x = 125 + 100 / 2 = 175.
    void ClickHeading(int column) {
        QHeaderView* header = Results()->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // The directory as the only server, chosen as the default.
    void UseDirectory() {
        // The list and the default must name the same host and port, so that the default is an
        // entry the box can select. Call this before the sheet opens, as the page already searches
        // while opening.
        WriteServers({{"127.0.0.1", DirectoryPort()}});
        SettingsFile::WriteDefaultServer("127.0.0.1");
        SettingsFile::WriteDefaultPort(DirectoryPort());
    }
};

// Reads the settings and not the page, so a test sees what was really stored, even after the sheet
// has closed.
std::string DefaultServer() {
    std::string server;
    SettingsFile::ReadDefaultServer(server);
    return server;
}

// No default server is written here, so the page has to choose one itself. The second entry's port
// is dead, so rows can only come from the first.
TEST_F(UlsSearchPageTest, FirstDisplayChoosesTheFileFirstServerAndSearchesWithAnEmptyKeyword) {
    DeadPort dead;
    // The box keeps the file's order although it sorts what is added to it.
    WriteServers({{"localhost", DirectoryPort()}, {"127.0.0.1", dead.Port()}});
    ShowSearch([&](QWidget*) {
        EXPECT_EQ(ServerNames(), (std::vector<std::string>{"localhost", "127.0.0.1"}));
        EXPECT_EQ(Servers()->currentIndex(), 0);
        EXPECT_EQ(DefaultServer(), "localhost");
        EXPECT_EQ(SettingsFile::ReadDefaultPort(), DirectoryPort());
        // An empty keyword lists everybody, 25 at a time.
        EXPECT_TRUE(WaitFor([&] { return RowCount() == 25; }));
        // A full batch of 25 leaves the button offering the next one.
        EXPECT_EQ(SearchText(), "More...");
        EXPECT_EQ(QApplication::focusWidget(), SearchControl(224));
        Close();
    });
    EXPECT_TRUE(boxes.shown.empty());
}

// The first server in the file becomes the default even though the box leaves it out. The box then
// holds only the second entry and selects nothing.
TEST_F(UlsSearchPageTest, AFour11ServerIsNotListedButMayBecomeTheDefault) {
    // Port 0 keeps the search from going anywhere.
    WriteServers({{"four11-dir", 0}, {"127.0.0.1", DirectoryPort()}});
    ShowSearch([&](QWidget*) {
        EXPECT_EQ(ServerNames(), (std::vector<std::string>{"127.0.0.1"}));
        EXPECT_EQ(DefaultServer(), "four11-dir");
        EXPECT_EQ(SettingsFile::ReadDefaultPort(), 0);
        // The activation after the set-up filled the box again, and the default is not in it.
        EXPECT_EQ(Servers()->currentIndex(), -1);
        // Rows arrive some time after a search is sent, so a count of 0 proves something only once
        // there has been time for them to come.
        Settle();
        EXPECT_EQ(RowCount(), 0);
        EXPECT_TRUE(Results()->isHeaderHidden()) << "no headings before a result";
        Close();
    });
}

// WriteServers is not called, so the page has no server list to fill its box from and only the two
// settings lead it to the directory.
TEST_F(UlsSearchPageTest, WithoutUlsDatTheBoxStaysEmptyAndSearchesGoToTheSettingsServer) {
    SettingsFile::WriteDefaultServer("127.0.0.1");
    SettingsFile::WriteDefaultPort(DirectoryPort());
    ShowSearch([&](QWidget*) {
        EXPECT_EQ(Servers()->count(), 0);
        EXPECT_TRUE(WaitFor([&] { return RowCount() == 25; }));
        Close();
    });
    // An empty box must not overwrite the stored default with an empty choice.
    EXPECT_EQ(DefaultServer(), "127.0.0.1");
}

// The keyword matches 55 users, which arrive as 25, 25 and 5. The short last batch turns the
// button back to "&Search".
TEST_F(UlsSearchPageTest, MoreAsksForTheNextBatchsUntilTheLastOne) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("page.example", 25));
        EXPECT_EQ(SearchText(), "More...");
        std::set<std::string> seen;
        // insert().second is false for a name that was already there, so a batch that overlaps an
        // earlier one fails with the repeated name. Together with the final size of 55 this shows
        // that no user is skipped or listed twice.
        const auto takeBatch = [&] {
            for (const std::string& name : Column(0)) EXPECT_TRUE(seen.insert(name).second) << name;
        };
        takeBatch();
        Search();  // "OFFSET:=1": users 26 to 50
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 25; }));
        EXPECT_EQ(SearchText(), "More...");
        takeBatch();
        Search();  // "OFFSET:=2": the last five
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 5; }));
        // The wait above ends as soon as five rows are there. Settling and counting again catches
        // rows that would still follow.
        Settle();
        EXPECT_EQ(RowCount(), 5);
        EXPECT_EQ(SearchText(), "&Search");
        takeBatch();
        EXPECT_EQ(seen.size(), 55u);
        // Each batch numbers its rows from 10000 again.
        EXPECT_EQ(Rows()->Row(0).data, 10000);
        // This is the 55th user overall but the fifth of its batch, hence 10004 and not 10054.
        EXPECT_EQ(Rows()->Row(4).data, 10004);
        Close();
    });
}

// A continuation has to resume at the server where the last search ended. Were the earlier batches
// fetched again to get there, the directory's log would show more than one search.
TEST_F(UlsSearchPageTest, MoreAfterTheSheetWasClosedAndOpenedCostsOnePage) {
    UseDirectory();
    // The searches the directory served, from its log.
    const auto served = [] {
        // Gives a search that was just sent time to reach the log before the entries are counted.
        Settle(50);
        return Directory().LoggedSearches().size();
    };
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("page.example", 25));
        Close();
    });
    std::vector<std::string> first;
    ShowSearch([&](QWidget*) {
        // The page searches afresh as it opens; its "More..." goes on where that search ended.
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 25; }));
        // Taken from the reopened page's own search, because that is the one "More..." continues,
        // not the search made before the sheet was closed.
        first = Column(0);
        const int before = served();
        Search();
        // The old batch also has 25 rows, so the count alone could be true too early; the changed
        // names show that the next batch is there.
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 25 && Column(0) != first; }));
        EXPECT_EQ(served() - before, 1u);
        Close();
    });
}

// Typing in the keyword drops the continuation: the caption goes back to "&Search", and the next
// search returns the first batch again and not users 26 to 50.
TEST_F(UlsSearchPageTest, TypingAfterMoreMakesTheNextSearchFresh) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("page.example", 25));
        const std::vector<std::string> first = Column(0);
        // A padded keyword is sent as typed and still finds the same users.
        SetKeyword(" page.example ");
        EXPECT_EQ(SearchText(), "&Search");
        Search();
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 25; }));
        EXPECT_EQ(Column(0), first);
        // The continuation of the padded keyword is trimmed and still pages on.
        Search();
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 25 && Column(0) != first; }));
        Close();
    });
}

TEST_F(UlsSearchPageTest, ChoosingAServerWhileMoreIsShownContinuesThereAndBecomesTheDefault) {
    WriteServers({{"127.0.0.1", DirectoryPort()}, {"localhost", DirectoryPort()}});
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("page.example", 25));
        const std::vector<std::string> first = Column(0);
        Servers()->setFocus();
        QTest::keyClick(Servers(), Qt::Key_Down);  // a closed box accepts the next item
        EXPECT_EQ(DefaultServer(), "localhost");
        // Different names mean that the position in the search was carried over to the new server.
        // A fresh search there would list the same first 25 users again.
        ASSERT_TRUE(WaitFor([&] { return RowCount() == 25 && Column(0) != first; }));
        Close();
    });
}

TEST_F(UlsSearchPageTest, ColumnsAndTheBusyIconAppearWithTheFirstResult) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("busy.example", 3));
        QAbstractItemModel* model = Results()->model();
        // Fatal, because the headings and widths below are read by column number.
        ASSERT_EQ(model->columnCount(), 7);
        std::vector<std::string> headings;
        for (int c = 0; c < 7; ++c)
            headings.push_back(model->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_EQ(headings, (std::vector<std::string>{"Name", "E-Mail", "IP Address", "Comments",
                                                      "City", "State", "Country"}));
        EXPECT_EQ(Results()->columnWidth(1), 100);
        EXPECT_EQ(Results()->columnWidth(5), 50);
        // Rows are recognized by their name and not by their position, so the order in which the
        // directory returns the three users does not matter.
        for (int row = 0; row < 3; ++row) {
            const std::string name = Cell(row, 0);
            // Only the lower-case letters mark a busy user.
            EXPECT_EQ(Rows()->Row(row).image, name == "Busy One" ? 1 : 0) << name;
            // Image 0 is a real icon as well: users who are not busy must show one too.
            EXPECT_FALSE(model->index(row, 0).data(Qt::DecorationRole).isNull()) << name;
        }
        Close();
    });
}

// A column grows to fit the widest text of the current search only. The next search goes back to
// the template widths before it measures anything.
TEST_F(UlsSearchPageTest, ColumnsWidenWithinASearchAndANewSearchStartsFromTheTemplate) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("wide.example", 1));
        const QString comment = QString::fromStdString(Cell(0, 3));
        const int width = Results()->fontMetrics().horizontalAdvance(comment);
        // Guards the test's own data: a comment that fitted into the template's 125 pixels would
        // make the next check prove nothing.
        ASSERT_GT(width, 125);
        EXPECT_EQ(Results()->columnWidth(3), width);
        EXPECT_EQ(Results()->columnWidth(0), 125) << "the short name keeps the column";
        ASSERT_TRUE(SearchFor("busy.example", 3));
        EXPECT_EQ(Results()->columnWidth(3), 125) << "one wide comment does not stay";
        Close();
    });
}

TEST_F(UlsSearchPageTest, SortingIgnoresCaseAndPutsEmptyTextsLast) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("sort.example", 6));
        // Plain string order would put the two empty names first; the page is expected to move
        // them behind "delta".
        const std::vector<std::string> sorted{"Alpha", "Bravo", "charlie", "delta", "", ""};
        ClickHeading(0);
        EXPECT_EQ(Column(0), sorted);
        ClickHeading(0);  // again: still ascending
        EXPECT_EQ(Column(0), sorted);
        // Sorting by the e-mail address puts the two users without a name side by side.
        ClickHeading(1);
        EXPECT_EQ(Column(1).front(), "Alpha@sort.example");
        Close();
    });
}

// A sort moves the chosen row; Call still calls the user that was chosen, not whoever now
// stands where that user stood.
TEST_F(UlsSearchPageTest, CallAfterASortCallsTheChosenUser) {
    UseDirectory();
    host.rule = [](const std::string&, const std::string&) { return true; };
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("sort.example", 6));
        const std::vector<std::string> names = Column(0);
        // The row is looked up by name because the order before the first sort is the directory's
        // own.
        const auto delta = std::find(names.begin(), names.end(), "delta");
        ASSERT_NE(delta, names.end());
        ClickRow(static_cast<int>(delta - names.begin()));
        // Two sorts by different columns make sure the rows are rearranged after the choice; the
        // assertion below then confirms that they no longer stand as they did when delta was
        // clicked.
        ClickHeading(1);
        ClickHeading(0);
        ASSERT_NE(Column(0), names) << "the sort must move the rows for this test";
        // No Close() follows, because a call the host accepts ends the sheet by itself.
        Press(228);
    });
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "delta");
}

// Runs the same call twice. When the host refuses the address, one message box appears, no call is
// made and the sheet stays open; when it accepts, there is one call and no box.
TEST_F(UlsSearchPageTest, CallAsksTheHostAndCallsTheChosenUser) {
    UseDirectory();
    struct Case {
        bool accepted;
        std::size_t calls;
        std::size_t boxes;
    };
    for (const Case c : {Case{false, 0, 1}, Case{true, 1, 0}}) {
        SCOPED_TRACE(c.accepted);
        // The records outlive one pass of the loop, so without clearing them the second case would
        // also count what the first one left.
        host.calls.clear();
        host.verified.clear();
        boxes.shown.clear();
        host.rule = [&](const std::string&, const std::string&) { return c.accepted; };
        ShowSearch([&](QWidget*) {
            ASSERT_TRUE(SearchFor("ann@call.example", 1));
            ClickRow(0);
            Press(228);
            // Only a refused call leaves the sheet open, so only then does the step have to close
            // it.
            if (!c.accepted) Close();
        });
        // The host is asked exactly once in both cases, and with the user's IP address, not the
        // e-mail address that was searched for.
        EXPECT_EQ(host.verified,
                  (std::vector<std::pair<std::string, std::string>>{{"10.1.2.3", "TCP/IP"}}));
        // Fatal checks, since the lines below read the first element.
        ASSERT_EQ(host.calls.size(), c.calls);
        ASSERT_EQ(boxes.shown.size(), c.boxes);
        if (c.accepted) {
            const testing_support::CallRecord& call = host.calls[0];
            EXPECT_EQ(call.name, "Ann");
            EXPECT_EQ(call.address, "10.1.2.3");
            EXPECT_EQ(call.connectType, "TCP/IP");
            EXPECT_EQ(call.videoFormat, "");
            EXPECT_EQ(call.audioFormat, "");
            EXPECT_TRUE(call.sendAudio && call.receiveAudio && call.sendVideo && call.receiveVideo);
            EXPECT_EQ(call.maxBandwidth, 28);
        } else {
            EXPECT_EQ(boxes.shown[0].text, "Not a valid address!");
            EXPECT_EQ(boxes.shown[0].caption, "Error!");
            EXPECT_EQ(boxes.shown[0].flags, platform::MB_OK);
        }
    }
}

TEST_F(UlsSearchPageTest, CallWithoutARowBeepsAndARowWithoutAnAddressDoesNothing) {
    UseDirectory();
    int beeps = 0;
    // The hook refers to the local counter, so the previous one has to be put back before this
    // function returns. A failed assertion in the step leaves only the lambda, and the restore
    // below still runs.
    const ui::BeepHook previous = ui::SetBeepHook([&] { ++beeps; });
    // The host would accept any address, so the empty call list at the end cannot come from a
    // refusal.
    host.rule = [](const std::string&, const std::string&) { return true; };
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("nemo@call.example", 1));
        Press(228);
        EXPECT_EQ(beeps, 1);
        Press(227);  // Add without a row: nothing at all
        ClickRow(0);
        // Now a row is chosen, so there is no second beep; but this user has no address, so the
        // host is not asked either and the sheet stays open.
        Press(228);
        EXPECT_EQ(beeps, 1);
        Close();
    });
    ui::SetBeepHook(previous);
    EXPECT_TRUE(host.verified.empty());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(boxes.shown.empty());
    // An entry added to an empty book would get ID 1, so this shows that Add without a row stored
    // nothing.
    EXPECT_FALSE(Row(1).has_value());
}

TEST_F(UlsSearchPageTest, DoubleClickCallsAsCallDoes) {
    UseDirectory();
    host.rule = [](const std::string&, const std::string&) { return true; };
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("ann@call.example", 1));
        QTreeView* view = Results();
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        // The single click chooses the row first, as a user's double-click does. The call then
        // ends the sheet, so the step needs no Close().
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    });
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls[0].name, "Ann");
}

TEST_F(UlsSearchPageTest, AddStoresTheUserAndRefillsTheAddressList) {
    UseDirectory();
    AddEntry(7, "Zed");
    // Starts in the address book, so that its list is already filled with Zed alone. Ann can show
    // up there later only if the list is filled again after Add.
    SettingsFile::WriteActivePage(0);
    Show([&](QWidget*) {
        Sheet().SetActivePage(2);
        ASSERT_TRUE(SearchFor("ann@call.example", 1));
        ClickRow(0);
        Press(227);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "User Added!");
        EXPECT_EQ(boxes.shown[0].caption, "User Location Service");
        EXPECT_EQ(boxes.shown[0].owner, SearchPage().GetWindow());
        Sheet().SetActivePage(0);
        // Ann stands first although her ID, 8, is higher than Zed's: the list goes by name.
        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Ann", "Zed"}));
        Close();
    });
    const std::optional<AddressRecord> added = Row(8);
    ASSERT_TRUE(added.has_value()) << "the store numbers the entry after the highest ID";
    EXPECT_EQ(added->Name, "Ann");
    EXPECT_EQ(added->Address, "ann@call.example");
    EXPECT_EQ(added->ConnectType, "TCP/IP");
    // The entry's Address holds the e-mail address, so the IP address found at the time of adding
    // goes into the notes.
    EXPECT_EQ(added->Notes, "10.1.2.3");
    EXPECT_FALSE(added->Dynamic);
}

// The limit counts characters, not bytes. The stored name has 48 single-byte characters and two of
// two bytes each, which makes 50 characters in 52 bytes; a cut at 50 bytes would lose the last
// one.
TEST_F(UlsSearchPageTest, AddOfANameTooLongForTheBookCutsItToFiftyCharacters) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("long@call.example", 1));
        ClickRow(0);
        Press(227);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "User Added!");
        Close();
    });
    const std::optional<AddressRecord> added = Row(1);
    ASSERT_TRUE(added.has_value());
    // Fifty characters, the last of them two bytes long.
    EXPECT_EQ(added->Name, "An Overly Long Directory Name That The Address B\xc3\xb6\xc3\xb6");
    EXPECT_EQ(added->Address, "long@call.example");
}

// The address is 54 characters long, over the limit of 50. Unlike a long name it is not cut, since
// a shortened address would no longer reach the user; the whole entry is refused.
TEST_F(UlsSearchPageTest, AddTheStoreRefusesIsToldInTheBooksWordsAndNothingElse) {
    UseDirectory();
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("a.directory.user.with.a.very.long.address@call.example", 1));
        ClickRow(0);
        Press(227);
        // Exactly one box: the refusal must not be followed by "User Added!".
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Address holds 1 to 50 characters.");
        EXPECT_EQ(boxes.shown[0].caption, "Mirabold Talvex Address Book");
        Close();
    });
    EXPECT_FALSE(Row(1).has_value());
}

// Covers two ways of getting no result: a port that refuses the connection and a server that
// accepts it but stays silent. Both must leave the list empty, the keyword untouched and no
// message box behind.
TEST_F(UlsSearchPageTest, ServersThatRefuseOrNeverAnswerLeaveThePageResponsive) {
    MuteServer silent;
    DeadPort dead;
    for (const int port : {dead.Port(), silent.Port()}) {
        SCOPED_TRACE(port);
        // Each port gets a new sheet, so nothing the page kept from the previous server plays a
        // part.
        sheet.reset();
        WriteServers({{"127.0.0.1", port}});
        SettingsFile::WriteDefaultServer("127.0.0.1");
        SettingsFile::WriteDefaultPort(port);
        ShowSearch([&](QWidget*) {
            QElapsedTimer clock;
            clock.start();
            SetKeyword("anyone");
            Search();
            // The second press comes while the first search may still be under way, and it must
            // not wait for that one to finish.
            Search();
            // Searching never waits for the server: waiting would take the client's connect or
            // search time (5 or 15 seconds).
            EXPECT_LT(clock.elapsed(), 4000);
            Settle(500);
            EXPECT_EQ(RowCount(), 0);
            EXPECT_EQ(SearchControl<QLineEdit>(224)->text(), "anyone");
            Close();
        });
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST_F(UlsSearchPageTest, AServerThatCannotBeReachedSaysSoInTheListsPlace) {
    DeadPort dead;
    WriteServers({{"127.0.0.1", dead.Port()}, {"localhost", DirectoryPort()}});
    SettingsFile::WriteDefaultServer("127.0.0.1");
    SettingsFile::WriteDefaultPort(dead.Port());
    // Returns the message shown over the empty list, or an empty string when the label does not
    // exist or is hidden. The format check matters because the text contains a server's name and
    // error, which must not be read as markup.
    const auto listPlace = [&]() -> std::string {
        auto* label = Results()->viewport()->findChild<QLabel*>();
        if (label == nullptr || !label->isVisibleTo(Results())) return {};
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        return label->text().toStdString();
    };
    ShowSearch([&](QWidget*) {
        // The page searched as it opened.
        EXPECT_TRUE(WaitFor([&] { return !listPlace().empty(); }));
        EXPECT_EQ(listPlace(),
                  "No directory server could be reached: 127.0.0.1 (cannot connect to "
                  "127.0.0.1:" +
                      std::to_string(dead.Port()) + ": Connection refused).");
        EXPECT_EQ(RowCount(), 0);
        // Another server that answers: its users take the list's place again.
        Servers()->setFocus();
        QTest::keyClick(Servers(), Qt::Key_Down);
        // Checked without waiting: the message has to go as soon as another server is chosen, not
        // only when its first users arrive.
        EXPECT_EQ(listPlace(), "");
        EXPECT_TRUE(WaitFor([&] { return RowCount() == 25; }));
        Close();
    });
    EXPECT_TRUE(boxes.shown.empty());
}

// Uses a directory of its own, because stopping the shared one would take it away from the other
// tests.
TEST_F(UlsSearchPageTest, ADirectoryThatStopsInTheMiddleOfASearchEndsIt) {
    testing_support::ScratchDirectory own;
    // A fatal assertion inside StartDirectory leaves only that function. This wrapper ends the
    // test as well, so it does not go on without a server.
    ASSERT_NO_FATAL_FAILURE(
        testing_support::StartDirectory(own, testing_support::DirectoryPageUsers()));
    WriteServers({{"127.0.0.1", own.Port()}});
    SettingsFile::WriteDefaultServer("127.0.0.1");
    SettingsFile::WriteDefaultPort(own.Port());
    ShowSearch([&](QWidget*) {
        ASSERT_TRUE(SearchFor("page.example", 25));
        Search();
        own.Stop();
        Settle(500);
        // The server is stopped right after the request for the next batch, so that batch may
        // arrive in full, in part or not at all. Only the upper limit is certain.
        EXPECT_LE(RowCount(), 25);
        // The page goes on working: a new search against the stopped server finds nothing.
        SetKeyword("ann");
        Search();
        Settle(500);
        EXPECT_EQ(RowCount(), 0);
        Close();
    });
    EXPECT_TRUE(boxes.shown.empty());
}

// Enter in the address book's find box with a text that no entry begins with: the directory
// page, and one query for that text, as the directory's own log shows.
class FindToDirectoryTest : public UlsSearchPageTest {
  protected:
    // The searches the directory has logged since the last call.
    std::vector<std::string> NewSearches() {
        // The log is read as a whole and the part already reported is cut off. With 3 entries seen
        // and 5 in the log, the last 2 are returned and m_seen becomes 5. The min() keeps the
        // erase within the vector should the log be shorter than m_seen.
        std::vector<std::string> searches = Directory().LoggedSearches();
        searches.erase(searches.begin(), searches.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(m_seen, searches.size())));
        m_seen += searches.size();
        return searches;
    }
    void PressEnterInFind() { QTest::keyClick(Control<QLineEdit>(1024), Qt::Key_Return); }
    CUlsSearchPropPage& DirectoryPage() {
        return *dynamic_cast<CUlsSearchPropPage*>(Sheet().GetPage(2));
    }

    // How many log entries NewSearches() has already handed out. It starts at 0, so the first call
    // returns everything logged so far; the tests make that call before the sheet opens and ignore
    // its result.
    std::size_t m_seen = 0;
};

TEST_F(FindToDirectoryTest, EnterWithoutAMatchSendsOneQueryForTheTextToTheChosenServer) {
    AddEntry(1, "Ann Smith");
    UseDirectory();
    NewSearches();
    Show([&](QWidget*) {
        // The page's own keyword from before would be searched by its set-up.
        DirectoryPage().SearchFor("page.example");
        // The page has no window yet, so the keyword set above is only kept. Enter will create the
        // window, and the set-up must then search for the typed text and not for this one.
        ASSERT_EQ(DirectoryPage().GetWindow(), nullptr);
        Type("call.example");
        PressEnterInFind();
        EXPECT_EQ(Sheet().GetActiveIndex(), 2);
        EXPECT_EQ(SearchControl<QLineEdit>(224)->text(), "call.example");
        ASSERT_TRUE(WaitFor([&] { return RowCount() > 0; }));
        // Time for a second, unwanted query to reach the log; without it the count of 1 below
        // could be right merely because it was taken early.
        Settle();
        std::vector<std::string> searches = NewSearches();
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_NE(searches[0].find("call.example"), std::string::npos) << searches[0];
        for (const std::string& email : Column(1))
            EXPECT_NE(email.find("call.example"), std::string::npos);

        // Again from the address book, now that the directory page has its window.
        Sheet().SetActivePage(0);
        ClearFind();
        Type("busy.example");
        PressEnterInFind();
        EXPECT_EQ(Sheet().GetActiveIndex(), 2);
        // Rows of the previous query may still be listed, so the address is checked as well. The
        // row count comes first, because Cell(0, 1) needs a row to read.
        ASSERT_TRUE(WaitFor([&] {
            return RowCount() > 0 && Cell(0, 1).find("busy.example") != std::string::npos;
        }));
        Settle();
        searches = NewSearches();
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_NE(searches[0].find("busy.example"), std::string::npos) << searches[0];
        Close();
    });
}

// The find box matches the beginning of a name without regard to case, so "ann" selects "Ann
// Smith" and Enter has nothing to ask the directory. An empty box counts as nothing to search for.
TEST_F(FindToDirectoryTest, EnterWithAMatchOrNothingTypedStaysInTheAddressBook) {
    AddEntry(1, "Ann Smith");
    UseDirectory();
    NewSearches();
    Show([&](QWidget*) {
        Type("ann");
        PressEnterInFind();
        EXPECT_EQ(Sheet().GetActiveIndex(), 0);
        EXPECT_EQ(SelectedText(), "Ann Smith");
        ClearFind();
        PressEnterInFind();
        EXPECT_EQ(Sheet().GetActiveIndex(), 0);
        // Without a window the directory page was not set up at all, so its opening search cannot
        // have run either; the log confirms that below.
        EXPECT_EQ(DirectoryPage().GetWindow(), nullptr);
        Settle();
        EXPECT_TRUE(NewSearches().empty());
        Close();
    });
}

}  // namespace
