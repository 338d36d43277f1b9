// The Personal Address Book page driven as a user drives it, over a real address.mdb: the list
// and find box, the summary and Call, New, Edit, Delete, the pop-up menu, pictures, the page's
// state across showings, and its keyboard and accessibility.
#include "AddressBookFixture.h"
#include "FocusChain.h"
#include "support/StoreFaults.h"

#include "dialogs/PictureLoader.h"
#include "events/PublishedAddressBook.h"
#include "platform/messagebox/MessageBox.h"
#include "store/CDatabaseException.h"
#include "ui/CListBox.h"
#include "ui/Notifications.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QTest>

#include <filesystem>

namespace {

using testing_support::AddressBookTest;
using testing_support::Child;
using testing_support::Click;
using testing_support::TypeText;

using MainPropertyPageTest = AddressBookTest;

// A typical test adds entries, hands Show a callback that works the open sheet and ends it, and
// checks the stored rows and the host's records after Show returns. A sheet or menu opened by a
// click runs inside that click, so its step has to be queued with driver.Then beforehand. The
// host's rule answers VerifyAddress, while its verified and calls lists record what the page asked
// of it. Controls go by number: 1024 is the find box, 1046 the list, 1021 to 1023 the summary, and
// 1015, 1016, 1017 and 1020 are New, Edit, Delete and Call.
TEST_F(MainPropertyPageTest, SetUpFillsTheListSortedAndShowsAnEmptySummary) {
    AddEntry(3, "john");
    AddEntry(1, "Joe");
    AddEntry(2, "Anna");
    AddEntry(4, "Émile");
    AddEntry(5, "zoë");
    Show([&](QWidget* window) {
        // Sorted as people read: accented names among their letters.
        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Anna", "Émile", "Joe", "john", "zoë"}));
        EXPECT_EQ(Selected(), -1);
        for (const int id : {1021, 1022, 1023}) EXPECT_EQ(Summary(id), "") << id;
        EXPECT_FALSE(Control(1021)->isEnabled());
        EXPECT_FALSE(Control(1022)->isEnabled());
        EXPECT_FALSE(CallEnabled());
        EXPECT_TRUE(ShowsDefaultPicture());
        EXPECT_TRUE(Page().GetWindow()->acceptDrops());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is restored";
        // Changes can no longer be cancelled.
        EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "Close");
        EXPECT_FALSE(Child<QPushButton>(window, "ctl2")->isEnabled());
        Close();
    });
    EXPECT_TRUE(host.verified.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainPropertyPageTest, WithAStoreThatIsNotOpenTheListIsEmptyAndNewDoesNothing) {
    // Constructing the store does not open it, and the last check shows that neither the page nor
    // New creates the file along the way.
    CAddresses closed("closed.mdb");
    ASSERT_FALSE(closed.IsOpen());
    CMainPropertySheet closedSheet(&host, &closed);
    // This sheet is run by its own DoModal and not by Show, so the step that works it, and closes
    // it with ctl1, must be queued first.
    driver.Then([&](QWidget* window) {
        auto* page = closedSheet.GetPage(0);
        auto* list = dynamic_cast<QListView*>(page->GetDlgItem(1046));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->model()->rowCount(), 0);
        TypeText(page->GetWindow(), "ctl1024", "Ann");
        Click(page->GetWindow(), "ctl1015");  // no User Information sheet opens
        Click(window, "ctl1");
    });
    EXPECT_EQ(closedSheet.DoModal(), ui::IDOK);
    EXPECT_FALSE(std::filesystem::exists("closed.mdb"));
}

TEST_F(MainPropertyPageTest, TypingANameRightAfterOpeningSelectsIt) {
    AddEntry(1, "Anna");
    AddEntry(2, "Joe");
    Show([&](QWidget* window) {
        // QApplication::focusWidget is null while no window of the program is active, so the focus
        // checks need this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, Control(1024)) << "the find box has the focus, not the tabs";
        // The keys go to whatever has the focus, as a user's would, and not to the find box by its
        // number.
        QTest::keyClicks(focused, "jo");
        EXPECT_EQ(SelectedText(), "Joe");
        // Back from another page, the find box has the focus again.
        Sheet().SetActivePage(1);
        Sheet().SetActivePage(0);
        EXPECT_EQ(QApplication::focusWidget(), Control(1024));
        Close();
    });
}

TEST_F(MainPropertyPageTest, FindSelectsTheFirstNameThatBeginsWithTheTextIgnoringCase) {
    AddEntry(1, "Anna", "5551");
    AddEntry(2, "Joe", "5552");
    AddEntry(3, "john", "5553");
    AddEntry(4, "Émile", "5554");
    AddEntry(5, "STRASSE", "5555");
    host.rule = [](const std::string&, const std::string&) { return true; };
    struct Step {
        const char* typed;     // null: the find box is emptied
        const char* selected;  // the selected item's text; empty: nothing
        const char* shown;     // the summary's name afterwards
    };
    // Typed text adds up until the box is emptied: "jo" finds Joe, which sorts before john, then
    // "h" makes "joh" and finds john, and "x" makes "johx", which matches nothing. That last step
    // clears the selection but leaves john in the summary, while emptying the box clears both.
    const Step steps[] = {
        {"jo", "Joe", "Joe"},
        {"h", "john", "john"},
        {"x", "", "john"},
        {nullptr, "", ""},
        {"éM", "Émile", "Émile"},
        {nullptr, "", ""},
        {"straß", "STRASSE", "STRASSE"},  // ß folds to ss
        {nullptr, "", ""},
        {"JOHN", "john", "john"},
    };
    Show([&](QWidget*) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.typed != nullptr ? step.typed : "(emptied)");
            if (step.typed == nullptr) {
                ClearFind();
                continue;
            }
            Type(QString::fromUtf8(step.typed));
            EXPECT_EQ(SelectedText(), step.selected);
            EXPECT_EQ(Summary(1021), step.shown);
        }
        Close();
    });

    // With nothing matched the summary and Call still belong to the entry shown before.
    host.calls.clear();
    Show([&](QWidget*) {
        // The page keeps its find text from one showing to the next, so the box still holds JOHN
        // here and typing would add to it.
        ClearFind();
        Type("john");
        Type("x");
        ASSERT_EQ(Selected(), -1);
        EXPECT_EQ(Summary(1021), "john");
        // No Close follows, because a call that reaches the host ends the sheet by itself.
        ClickButton(1020);
    });
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "john");
    EXPECT_EQ(host.calls[0].address, "5553");
}

TEST_F(MainPropertyPageTest, SummaryAndCallFollowTheAddressAndTheHostsAnswer) {
    struct Case {
        const char* address;
        const char* type;
        bool hostAnswer;
        const char* shownAddress;
        bool asked;  // VerifyAddress called, with the shown address and the stored type
        bool callEnabled;
    };
    // The address is trimmed before the host sees it, and one that is blank after trimming is not
    // asked about and leaves Call off. A TCP/IP address of the form name@host is not asked about
    // either: Call is on although the host would have said no.
    const Case cases[] = {
        {"5551234", "Modem", true, "5551234", true, true},
        {"5551234", "Modem", false, "5551234", true, false},
        {"10.0.0.1  \t", "TCP/IP", true, "10.0.0.1", true, true},
        {"   ", "", true, "", false, false},
        {"joe@example.com", "TCP/IP", false, "joe@example.com", false, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // The names "Entry 1" to "Entry 5" sort in the order of the table, so a row number in the
        // list is also the index of its case. A tenth case would break this, as "Entry 10" sorts
        // before "Entry 2".
        AddEntry(id, "Entry " + std::to_string(id), c.address, c.type);
    }
    Show([&](QWidget*) {
        for (int row = 0; row < id; ++row) {
            const Case& c = cases[row];
            SCOPED_TRACE(c.address);
            host.verified.clear();
            // The rule must be in place before the click, since selecting the item is what makes
            // the page ask the host. The list of questions is emptied first so that exactly one
            // can be expected.
            host.rule = [&c](const std::string&, const std::string&) { return c.hostAnswer; };
            ClickItem(row);
            EXPECT_EQ(Summary(1021), "Entry " + std::to_string(row + 1));
            EXPECT_EQ(Summary(1022), c.shownAddress);
            EXPECT_EQ(Summary(1023), c.type);
            EXPECT_TRUE(Control(1021)->isEnabled());
            EXPECT_TRUE(Control(1022)->isEnabled());
            EXPECT_EQ(CallEnabled(), c.callEnabled);
            if (c.asked) {
                ASSERT_EQ(host.verified.size(), 1u);
                EXPECT_EQ(host.verified[0].first, c.shownAddress);
                EXPECT_EQ(host.verified[0].second, c.type);
            } else {
                EXPECT_TRUE(host.verified.empty());
            }
        }
        Close();
    });
}

TEST_F(MainPropertyPageTest, CallOnAPlainAddressHandsTheEntryToTheHost) {
    AddEntry(1, "Ann", "5551234 ", "Modem");
    host.rule = [](const std::string&, const std::string&) { return true; };
    // Starts as true so that a callback which never reaches the reading below fails the check.
    bool listEnabledAfterCall = true;
    const int result = Show([&](QWidget*) {
        ClickItem(0);
        ClickButton(1020);
        // Read inside the callback, while the window still exists: the page has already disabled
        // its list by the time the click returns.
        listEnabledAfterCall = List()->isEnabled();
    });
    // A call ends the sheet with IDCANCEL, whereas closing it with ctl1 gives IDOK.
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_FALSE(listEnabledAfterCall);
    ASSERT_EQ(host.calls.size(), 1u);
    const testing_support::CallRecord& call = host.calls[0];
    EXPECT_EQ(call.name, "Ann");
    EXPECT_EQ(call.address, "5551234 ") << "the stored address, untrimmed";
    EXPECT_EQ(call.connectType, "Modem");
    EXPECT_EQ(call.videoFormat, "");
    EXPECT_EQ(call.audioFormat, "");
    EXPECT_FALSE(call.sendAudio || call.receiveAudio || call.sendVideo || call.receiveVideo);
    EXPECT_EQ(call.maxBandwidth, 0);
}

TEST_F(MainPropertyPageTest, CallOnADirectoryNameWithoutServersShowsTheNoServerMessage) {
    // Only Dora's address is a directory name, which needs a server to look it up. Emil's is a
    // plain number and serves as the item to move on to.
    AddEntry(1, "Dora", "dora@example.com", "TCP/IP");
    AddEntry(2, "Emil", "5550000", "Modem");
    host.rule = [](const std::string&, const std::string&) { return true; };
    Show([&](QWidget*) {
        ClickItem(0);
        ClickButton(1020);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "You must first choose a Uls server.  Go to Uls Query page and select a "
                  "default server.");
        EXPECT_EQ(boxes.shown[0].caption, "No Uls Server Selected!");
        EXPECT_EQ(boxes.shown[0].owner, Page().GetWindow());
        // The failed call leaves the page as it was, with Call still on and no lookup pending.
        EXPECT_TRUE(CallEnabled());
        EXPECT_FALSE(Page().IsWaitingForLookup());
        // Nothing waits, so moving on aborts nothing.
        ClickItem(1);
        EXPECT_EQ(boxes.shown.size(), 1u);
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(MainPropertyPageTest, NewProposesTheFindTextAndAddsTheEntryWithTheNextId) {
    // The higher ID is added first and the gaps are left open, so the expected 13 can come only
    // from the highest ID plus one, not from the number of rows or the last row written.
    AddEntry(12, "Zed");
    AddEntry(3, "Bob");
    Show([&](QWidget*) {
        Type("Ann");
        driver.Then([&](QWidget* user) {
            EXPECT_EQ(user->windowTitle(), "User Information");
            EXPECT_EQ(Child<QLineEdit>(user, "ctl1031")->text(), "Ann");
            TypeText(user, "ctl1032", "10.0.0.7");
            Click(user, "ctl1");
        });
        ClickButton(1015);
        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Ann", "Bob", "Zed"}));
        EXPECT_EQ(SelectedText(), "Ann");
        EXPECT_EQ(SelectedData(), 13);
        EXPECT_EQ(Summary(1021), "Ann");
        EXPECT_EQ(Summary(1022), "10.0.0.7");
        // Nobody chose a type in the sheet; TCP/IP follows from the address typed, 10.0.0.7.
        EXPECT_EQ(Summary(1023), "TCP/IP");

        // Cancel adds nothing.
        driver.Then([&](QWidget* user) {
            TypeText(user, "ctl1032", "5551");
            Click(user, "ctl2");
        });
        ClickButton(1015);
        EXPECT_EQ(ListTexts().size(), 3u);
        Close();
    });
    const auto row = Row(13);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Name, "Ann");
    EXPECT_EQ(row->Address, "10.0.0.7");
    EXPECT_EQ(row->ConnectType, "TCP/IP");
    EXPECT_EQ(row->Notes, "") << "the Notes tab was never opened";
    // 14 is the ID that the cancelled entry would have taken.
    EXPECT_FALSE(Row(14));
}

TEST_F(MainPropertyPageTest, NewWhoseSaveFailsLeavesNoItemAndReportsTheError) {
    AddEntry(1, "Bob");
    // Another program refuses every new row of the same file.
    ASSERT_TRUE(testing_support::RefuseInserts("address.mdb", "Disk is full."));
    Show([&](QWidget*) {
        Type("Ann");
        driver.Then([&](QWidget* user) {
            TypeText(user, "ctl1032", "5551");
            Click(user, "ctl1");
        });
        ClickButton(1015);
        // The list must not show an entry that the database lacks: such an item would have an ID
        // with no row behind it.
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"Bob"});
        EXPECT_EQ(Selected(), -1);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("Disk is full."), std::string::npos)
            << boxes.shown[0].text;
        Close();
    });
    EXPECT_FALSE(Row(2));
}

TEST_F(MainPropertyPageTest, EditFromButtonMenuOrDoubleClickMovesTheItemAndKeepsItsId) {
    enum class Way { Button, Menu, DoubleClick };
    for (const Way way : {Way::Button, Way::Menu, Way::DoubleClick}) {
        SCOPED_TRACE(static_cast<int>(way));
        // gtest runs SetUp once per test, so each way gets its new book by hand. Without removing
        // the file, IDs 1 and 7 would still be there from the pass before, and Zed would already
        // be called Abe.
        sheet.reset();
        std::filesystem::remove("address.mdb");
        SetUp();
        AddEntry(1, "Mia");
        AddEntry(7, "Zed", "10.0.0.9", "TCP/IP", " ", "old notes");
        Show([&](QWidget*) {
            // All three ways end in this one step, so they are held to the same result.
            const auto editInSheet = [&](QWidget* user) {
                auto* name = Child<QLineEdit>(user, "ctl1031");
                EXPECT_EQ(name->text(), "Zed");
                EXPECT_EQ(Child<QLineEdit>(user, "ctl1032")->text(), "10.0.0.9");
                // Selecting the text makes the typing replace it; otherwise the name would become
                // a mix of Zed and Abe.
                name->selectAll();
                TypeText(user, "ctl1031", "Abe");
                Click(user, "ctl1");
            };
            // Steps are used in the order in which windows open. For the menu way the pop-up comes
            // first, so its step is queued ahead of this one further down.
            if (way != Way::Menu) driver.Then(editInSheet);
            switch (way) {
                case Way::Button:
                    ClickItem(1);
                    ClickButton(1016);
                    break;
                case Way::Menu:
                    driver.Then([&](QWidget* menu) {
                        auto* popup = qobject_cast<QMenu*>(menu);
                        ASSERT_NE(popup, nullptr);
                        QAction* edit = popup->actions().at(0);
                        QTest::mouseClick(popup, Qt::LeftButton, {},
                                          popup->actionGeometry(edit).center());
                    });
                    driver.Then(editInSheet);
                    RightClickItem(1);
                    break;
                case Way::DoubleClick:
                    DoubleClickItem(1);
                    break;
            }
            // Zed was in row 1 and Abe sorts before Mia, so the item has moved to row 0. Its ID
            // and the selection must move with it.
            EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Abe", "Mia"}));
            EXPECT_EQ(SelectedText(), "Abe");
            EXPECT_EQ(SelectedData(), 7);
            EXPECT_EQ(Summary(1021), "Abe");
            Close();
        });
        const auto row = Row(7);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Name, "Abe");
        EXPECT_EQ(row->ConnectType, "TCP/IP") << "the address was not changed";
        EXPECT_EQ(row->Notes, "old notes");
        // The picture is stored as a single blank, which has to come back as it was and not
        // trimmed to nothing.
        EXPECT_EQ(row->Picture, " ");
    }
}

// Items that arrive while the User Information sheet is open (as directory results do) move
// the edited item; Edit finds it again by its ID. The sheet is owned by the main sheet.
TEST_F(MainPropertyPageTest, EditFindsTheItemAgainByItsIdAfterTheSheetCloses) {
    AddEntry(1, "Anna");
    AddEntry(2, "Joe");
    AddEntry(3, "Zed");
    Show([&](QWidget* mainWindow) {
        driver.Then([&](QWidget* user) {
            EXPECT_EQ(user->parentWidget(), mainWindow);
            AddEntry(9, "Aaron");
            ui::CListBox list;
            list.Attach(List());
            // A second CListBox on the same view inserts Aaron behind the page's back. Joe thereby
            // moves from row 1 to row 2, and an Edit that remembered the row would now change
            // Anna.
            list.SetItemData(list.AddString("Aaron"), 9);
            // The store's current entry moves too.
            ASSERT_TRUE(Row(3));
            auto* name = Child<QLineEdit>(user, "ctl1031");
            name->selectAll();
            TypeText(user, "ctl1031", "Joseph");
            Click(user, "ctl1");
        });
        ClickItem(1);
        ClickButton(1016);
        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Aaron", "Anna", "Joseph", "Zed"}));
        EXPECT_EQ(SelectedText(), "Joseph");
        EXPECT_EQ(SelectedData(), 2);
        Close();
    });
    EXPECT_EQ(Row(2)->Name, "Joseph");
    // Row(3) above left the store on Zed, so an Edit that saved to the current row would have
    // renamed Zed instead of Joe.
    EXPECT_EQ(Row(3)->Name, "Zed");
    EXPECT_EQ(Row(1)->Name, "Anna");
}

TEST_F(MainPropertyPageTest, EditCancelledAfterChangingEveryFieldWritesNothing) {
    AddEntry(4, "Zed", "10.0.0.9", "TCP/IP", "", "notes");
    // A copy of the whole record, so that the comparison at the end covers every field and not
    // only those typed into.
    const AddressRecord before = *Row(4);
    Show([&](QWidget*) {
        ClickItem(0);
        driver.Then([&](QWidget* user) {
            Child<QLineEdit>(user, "ctl1031")->selectAll();
            TypeText(user, "ctl1031", "Other");
            Child<QLineEdit>(user, "ctl1032")->selectAll();
            TypeText(user, "ctl1032", "5551");
            // Index 1 is the Notes tab. It is opened so that the notes have been changed too when
            // Cancel is clicked.
            Child<QTabWidget>(user, "sheetTabs")->setCurrentIndex(1);
            TypeText(user, "ctl1002", "more");
            Click(user, "ctl2");
        });
        ClickButton(1016);
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"Zed"});
        Close();
    });
    EXPECT_EQ(*Row(4), before);
}

TEST_F(MainPropertyPageTest, OnAReadOnlyBookNewEditAndDeleteSayItIsReadOnlyAndChangeNothing) {
    AddEntry(1, "Anna", "5551");
    // The store is closed before the permissions change, because a file already open for writing
    // stays writable. SetUp then opens the book afresh and finds it read-only.
    store.reset();
    std::filesystem::permissions("address.mdb", std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
    SetUp();
    // The raw bytes are kept, so even a write that left the rows looking the same would show.
    const std::string before = folder.ReadFile("address.mdb");
    Show([&](QWidget*) {
        ClickItem(0);
        EXPECT_EQ(Summary(1021), "Anna");
        // No user sheet opens: the driver fails the test for any window it has no step for.
        for (const int button : {1015, 1016, 1017}) {
            SCOPED_TRACE(button);
            boxes.shown.clear();
            ClickButton(button);
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, "Address.mdb is read-only.");
            EXPECT_EQ(boxes.shown[0].caption, "Mirabold Talvex Address Book");
            EXPECT_EQ(ListTexts(), std::vector<std::string>{"Anna"});
        }
        Close();
    });
    // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, which would print both binary files
    // on a failure.
    EXPECT_TRUE(folder.ReadFile("address.mdb") == before) << "the read-only book was written";
}

TEST_F(MainPropertyPageTest, DeleteRemovesTheEntryAtOnceAndEmptiesTheSummary) {
    AddEntry(1, "Anna", "5551");
    AddEntry(2, "Bob", "5552");
    // With the host agreeing, Call is on before the deletion, so finding it off afterwards means
    // something.
    host.rule = [](const std::string&, const std::string&) { return true; };
    Show([&](QWidget*) {
        ClickItem(1);
        ASSERT_TRUE(CallEnabled());
        ClickButton(1017);
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"Anna"});
        EXPECT_EQ(Selected(), -1);
        EXPECT_EQ(Summary(1021), "");
        EXPECT_FALSE(CallEnabled());
        EXPECT_TRUE(ShowsDefaultPicture());
        // Edit and Delete with nothing selected do nothing.
        ClickButton(1017);
        ClickButton(1016);
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"Anna"});
        Close();
    });
    EXPECT_TRUE(boxes.shown.empty()) << "no question is asked";
    EXPECT_FALSE(Row(2));
    EXPECT_TRUE(Row(1));
}

TEST_F(MainPropertyPageTest, RightClickSelectsTheItemUnderThePointerAndShowsItsSummary) {
    for (int i = 1; i <= 8; ++i) AddEntry(i, "Person " + std::to_string(i));
    Show([&](QWidget* window) {
        // Another item is selected first, so the right click has a selection and a summary to
        // move.
        ClickItem(1);
        ASSERT_EQ(Summary(1021), "Person 2");
        // RightClickItem fills this in after the step below has been queued, so the step captures
        // it by reference and reads it once the menu is open.
        QPoint pointer;
        // An ASSERT in a callback leaves only that callback, and a step that never runs fails no
        // check of its own. The flag shows that the step got past its checks.
        bool menuChecked = false;
        driver.Then([&](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            ASSERT_NE(menu, nullptr);
            ASSERT_EQ(menu->actions().size(), 2);
            EXPECT_EQ(menu->actions()[0]->text(), "&Edit");
            EXPECT_EQ(menu->actions()[1]->text(), "&Delete");
            EXPECT_EQ(menu->parentWidget(), window) << "owned by the sheet";
            EXPECT_EQ(menu->pos(), pointer);
            menuChecked = true;
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        RightClickItem(6, &pointer);
        EXPECT_TRUE(menuChecked);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(SelectedText(), "Person 7");
        EXPECT_EQ(Summary(1021), "Person 7") << "the summary follows the selection";

        // Shift+F10 opens the same menu at the selected item, which stays selected.
        bool keyboardMenu = false;
        driver.Then([&](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->actions().size(), 2);
            keyboardMenu = true;
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        // The key goes to the list and no pointer position is involved, so the menu has to find
        // its place from the selected item.
        QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(keyboardMenu) << "Shift+F10 opened no menu";
        EXPECT_EQ(SelectedText(), "Person 7");

        // Delete from the menu acts on the item just selected.
        driver.Then([&](QWidget* shown) {
            auto* menu = qobject_cast<QMenu*>(shown);
            ASSERT_NE(menu, nullptr);
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(menu->actions()[1]).center());
        });
        // Row 4 is Person 5. It differs from the selected Person 7, so deleting the old selection
        // by mistake would show in the rows.
        RightClickItem(4);
        EXPECT_EQ(ListTexts().size(), 7u);
        EXPECT_EQ(Selected(), -1);
        Close();
    });
    EXPECT_FALSE(Row(5));
}

TEST_F(MainPropertyPageTest, ThePageKeepsItsTextsButRefillsTheListOnEveryShowing) {
    AddEntry(1, "Anna", "5551");
    AddEntry(2, "Joe", "5552");
    host.rule = [](const std::string&, const std::string&) { return true; };
    Show([&](QWidget*) {
        Type("jo");
        ASSERT_EQ(Summary(1021), "Joe");
        Close();
    });
    AddEntry(3, "Jonas", "5553");  // written by someone else meanwhile
    Show([&](QWidget*) {
        // The text comes back but is not searched for again: "jo" would match Joe, yet nothing is
        // selected and the summary is empty.
        EXPECT_EQ(Control<QLineEdit>(1024)->text(), "jo");
        EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Anna", "Joe", "Jonas"}));
        EXPECT_EQ(Selected(), -1);
        EXPECT_EQ(Summary(1021), "");
        EXPECT_FALSE(CallEnabled());
        // The published list works on this window's list box.
        AddressList* published = events::PublishedAddressList();
        // The published pointer is the page's own list object, not a copy, so its users see
        // whatever window the page has at the moment.
        ASSERT_EQ(published, &Page().GetAddressList());
        EXPECT_EQ(published->GetCount(), 3);
        Close();
    });
    // Closing the window withdraws neither pointer, since the page still exists. Users of the list
    // find it empty and need no check for the window.
    EXPECT_EQ(events::PublishedAddressStore(), store.get());
    EXPECT_EQ(events::PublishedAddressList()->GetCount(), 0) << "no window, no items";
}

TEST_F(MainPropertyPageTest, PublishedListAndStoreAreTheLastOnesAndVanishWithTheirPage) {
    auto first = std::make_unique<CMainPropertyPage>();
    CAddresses other("other.mdb");
    first->SetAddressStore(&other);
    EXPECT_EQ(events::PublishedAddressList(), &first->GetAddressList());
    EXPECT_EQ(events::PublishedAddressStore(), &other);
    {
        CMainPropertyPage second;
        second.SetAddressStore(store.get());
        EXPECT_EQ(events::PublishedAddressList(), &second.GetAddressList());
        EXPECT_EQ(events::PublishedAddressStore(), store.get());
    }
    // The first page is still alive, but its publication is not restored: the last one published
    // simply goes.
    EXPECT_EQ(events::PublishedAddressList(), nullptr);
    EXPECT_EQ(events::PublishedAddressStore(), nullptr);
    // The first page is destroyed with nothing published. Doing it here also lets it go before the
    // store it points to, since locals are destroyed in reverse order and "other" was declared
    // later.
    first.reset();
}

TEST_F(MainPropertyPageTest, AnEarlierPageGoingLeavesTheLaterPagesPublication) {
    auto first = std::make_unique<CMainPropertyPage>();
    CAddresses other("other.mdb");
    first->SetAddressStore(&other);
    CMainPropertyPage second;
    second.SetAddressStore(store.get());
    // A page may withdraw only its own publication. Clearing the pointers without looking would
    // take away those of the second page, which is still in use.
    first.reset();
    EXPECT_EQ(events::PublishedAddressList(), &second.GetAddressList());
    EXPECT_EQ(events::PublishedAddressStore(), store.get());
}

TEST_F(MainPropertyPageTest, NamesAreShownAsPlainText) {
    // Shown as rich text, this name would appear as "Bold & x" with styles, and the address would
    // turn into a link.
    AddEntry(1, "<b>Bold</b> &amp; <i>x</i>", "<a href='x'>5551</a>", "Modem");
    Show([&](QWidget*) {
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"<b>Bold</b> &amp; <i>x</i>"});
        ClickItem(0);
        auto* name = Control<QLabel>(1021);
        // The format is checked as well as the text, because QLabel::text returns the string as it
        // was set in either format.
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        EXPECT_EQ(name->text().toStdString(), "<b>Bold</b> &amp; <i>x</i>");
        EXPECT_EQ(Control<QLabel>(1022)->textFormat(), Qt::PlainText);
        EXPECT_EQ(Summary(1022), "<a href='x'>5551</a>");
        Close();
    });
}

TEST_F(MainPropertyPageTest, PicturesShowTheFileOrTheDefaultForAnythingUnreadable) {
    // Twice as wide as it is high, so a picture stretched to fill its area would fail the size
    // check below.
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string bmp = (folder / "red.bmp").string();
    ASSERT_TRUE(red.save(QString::fromStdString(bmp), "BMP"));
    const std::string png = (folder / "png-named.bmp").string();
    // PNG data under a .bmp name: the picture must be recognised by its content and not by its
    // extension.
    ASSERT_TRUE(red.save(QString::fromStdString(png), "PNG"));
    const std::string whole = folder.ReadFile("red.bmp");
    // A BMP header of this kind takes 54 bytes, so 70 leave the header whole and only 16 bytes of
    // pixels. A reader that looks at the header alone would accept the file.
    folder.WriteFile("truncated.bmp", whole.substr(0, 70));
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so the size can still be read and
    // the failure comes only with the image data.
    folder.WriteFile("truncated.png", folder.ReadFile("png-named.bmp").substr(0, 60));
    folder.WriteFile("signature.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
    folder.WriteFile("empty.bmp", "");
    folder.WriteFile("text.bmp", "this is not a picture\n");
    // A header that claims a picture of 100000 x 100000 pixels.
    std::string huge = whole.substr(0, 54);
    // BMP numbers are little-endian, lowest byte first: 100000 is 0x186A0 and is written as A0 86
    // 01 00.
    const auto put32 = [&huge](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // Offsets 18 and 22 hold the width and the height. Together they claim ten thousand million
    // pixels in a file of 54 bytes, which must be turned down before memory is set aside.
    put32(18, 100000);
    put32(22, 100000);
    folder.WriteFile("huge.bmp", huge);
    // One whose pixel count overflows 64 bits when the check multiplies it out.
    put32(18, 0x7FFFFFFF);
    put32(22, 0x7FFFFFFF);
    // Byte 28 is the low byte of the bits per pixel. At 4 bytes each, 0x7FFFFFFF squared, about
    // 4.6e18 pixels, comes to about 1.8e19 bytes, past the signed 64-bit limit of about 9.2e18.
    huge[28] = 32;
    folder.WriteFile("overflowing.bmp", huge);
    std::filesystem::create_directory(folder / "folder.bmp");

    struct Case {
        std::string picture;
        bool shown;  // the file's picture rather than the default one
    };
    const Case cases[] = {
        {bmp, true},
        {png, true},
        {"", false},
        {" ", false},
        {(folder / "missing.bmp").string(), false},
        {(folder / "truncated.bmp").string(), false},
        {(folder / "truncated.png").string(), false},
        {(folder / "signature.png").string(), false},
        {(folder / "empty.bmp").string(), false},
        {(folder / "text.bmp").string(), false},
        {(folder / "huge.bmp").string(), false},
        {(folder / "overflowing.bmp").string(), false},
        {(folder / "folder.bmp").string(), false},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // Adding 10 gives names from P11 to P23, all with two digits, so they sort in the order of
        // the table and the row is the case's index. Counted from 1, P10 would come before P2.
        AddEntry(id, "P" + std::to_string(id + 10), "1", "", c.picture);
    }
    // The limit is one setting for the whole process, so a loader that changed it and did not put
    // it back would affect every later image read.
    const int allocationLimit = QImageReader::allocationLimit();
    Show([&](QWidget*) {
        const QSize area = Control<QLabel>(1033)->contentsRect().size();
        for (int row = 0; row < id; ++row) {
            SCOPED_TRACE(cases[row].picture);
            ClickItem(row);
            // The good pictures come first, so the rows after them also show that an unreadable
            // file replaces the previous picture with the default and does not leave it standing.
            EXPECT_EQ(!ShowsDefaultPicture(), cases[row].shown);
            if (!cases[row].shown) continue;
            const QImage shown = Control<QLabel>(1033)->pixmap().toImage();
            // The picture is scaled to fit with its shape kept: in an area of 100 x 100 it would
            // be 100 x 50.
            EXPECT_EQ(shown.size(), QSize(200, 100).scaled(area, Qt::KeepAspectRatio));
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        }
        Close();
    });
    EXPECT_EQ(QImageReader::allocationLimit(), allocationLimit) << "Qt's limit is put back";
}

TEST_F(MainPropertyPageTest, KeyboardReachesEveryControlAndEachHasAName) {
    AddEntry(1, "Anna", "5551");
    host.rule = [](const std::string&, const std::string&) { return true; };
    Show([&](QWidget* window) {
        // Shortcuts reach only the active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ClickItem(0);
        // Tab order as the template lists the controls.
        const int order[] = {1024, 1046, 1015, 1016, 1017, 1020};
        // Each control is compared with the next one in the table, so the loop ends one short:
        // Call is only the expected stop after Delete.
        for (std::size_t i = 0; i + 1 < std::size(order); ++i)
            EXPECT_EQ(testing_support::NextTabStop(Control(order[i])), Control(order[i + 1]))
                << order[i];
        for (const int id : {1024, 1046, 1015, 1016, 1017, 1020, 1021, 1022, 1023, 1033})
            EXPECT_FALSE(Control(id)->accessibleName().isEmpty()) << id;
        EXPECT_EQ(Control(1021)->accessibleName(), "Name");
        EXPECT_EQ(Control(1015)->accessibleName(), "New");
        EXPECT_EQ(Control(1020)->accessibleName(), "Call");

        // Alt+N opens New; Alt+C calls the entry shown.
        driver.Then([&](QWidget* user) { Click(user, "ctl2"); });
        // Qt may press a button for its mnemonic a moment later, so the events are let run.
        QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.PendingSteps() == 0; }))
            << "Alt+N did not open the User Information sheet";
        ClickItem(0);
        // The User Information sheet was the active window in between, and Alt+C works only once
        // the address book is active again.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
        // The result of the wait is dropped because the visibility check that follows decides.
        static_cast<void>(QTest::qWaitFor([&] { return !window->isVisible(); }));
        if (window->isVisible()) {
            ADD_FAILURE() << "Alt+C did not call";
            // A sheet left open would keep Show from returning, so the failure is recorded and the
            // window closed.
            Close();
        }
    });
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "Anna");
}

// Keyboard only: Enter on a focused button presses that button, never the sheet's Close, and
// Enter on Cancel in the User Information sheet cancels.
TEST_F(MainPropertyPageTest, EnterPressesTheFocusedButton) {
    AddEntry(1, "Anna", "5551");
    Show([&](QWidget* window) {
        ClickItem(0);
        driver.Then([&](QWidget* user) {
            EXPECT_EQ(user->windowTitle(), "User Information");
            auto* name = Child<QLineEdit>(user, "ctl1031");
            name->selectAll();
            // The name is changed first, so that an Enter taken as OK would show up as "Changed"
            // in the list.
            TypeText(user, "ctl1031", "Changed");
            QWidget* cancel = Child(user, "ctl2");
            // The focus has to be on Cancel for the key to mean that button and not the sheet's
            // default one.
            cancel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(cancel, Qt::Key_Return);
            EXPECT_FALSE(user->isVisible());
        });
        QWidget* edit = Control(1016);
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return);
        // The step is used up only if the sheet really opened. Without this check an Enter that
        // did nothing would pass, as the list would be unchanged too.
        EXPECT_EQ(driver.PendingSteps(), 0u) << "Enter on Edit opened the sheet";
        EXPECT_TRUE(window->isVisible()) << "the address book stays open";
        EXPECT_EQ(ListTexts(), std::vector<std::string>{"Anna"});

        // Enter on Delete deletes; the sheet stays.
        QWidget* remove = Control(1017);
        // Delete does nothing without a selection, so the item is selected again before the focus
        // moves to the button.
        ClickItem(0);
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Return);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(ListTexts().empty());

        // With the focus on the list, Enter is the sheet's Close.
        List()->setFocus(Qt::TabFocusReason);
        // This key ends the sheet in place of the usual Close, so it has to come last in the
        // callback.
        QTest::keyClick(List(), Qt::Key_Return);
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_FALSE(Row(1));
}

}  // namespace
