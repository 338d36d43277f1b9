// The Personal Address Book page's lookup of a directory name before a call, against a real
// slapd on loopback: the servers asked, the first result called, the time-out driven through
// the page's timer, the aborts, and servers that refuse or never answer.
#include "DirectoryPageFixture.h"

#include "directory/CUlsConnection.h"
#include "platform/messagebox/MessageBox.h"

#include <QTest>
#include <QTimer>

namespace {

using testing_support::CallRecord;
using testing_support::DeadPort;
using testing_support::DirectoryPageTest;
using testing_support::MuteServer;

// The ID under which the tests read the page's lookup timer and fire it by hand.
constexpr int kLookupTimer = 123;
const char* const kNotOnline =
    "User is no longer online, or is not registered with the Uls server.";

// Four entries whose names sort in ID order, so list rows 0 to 3 are IDs 1 to 4. Annie's address
// is in the directory with an IP address, Nobody's is not in it, Zoe's is listed without an IP
// address, and Bert's is a plain IP address that needs no lookup.
class OnlineLookupTest : public DirectoryPageTest {
  protected:
    void SetUp() override {
        DirectoryPageTest::SetUp();
        AddEntry(1, "Annie", "ann@call.example", "TCP/IP");
        AddEntry(2, "Bert", "10.0.0.2", "TCP/IP");
        AddEntry(3, "Nobody", "nobody@nowhere.example", "TCP/IP");
        AddEntry(4, "Zoe", "nemo@call.example", "TCP/IP");
        // The host accepts each address until a test swaps this rule.
        host.rule = [](const std::string&, const std::string&) { return true; };
    }
    bool Waiting() { return Page().IsWaitingForLookup(); }
    // The tests take an interval of 0 to mean that the timer is not running.
    int TimerInterval() { return Page().GetTimerInterval(kLookupTimer); }
    // Selects the entry by its row in the list and presses Call.
    void CallRow(int row) {
        ClickItem(row);
        ClickButton(1020);
    }
};

// Checks a call made from the directory's answer, not from the entry: the entry says Annie and
// TCP/IP, the call must carry Ann and TCP.
void ExpectLookupCall(const CallRecord& call) {
    // The directory's name for the user and the address it reports.
    EXPECT_EQ(call.name, "Ann");
    EXPECT_EQ(call.address, "10.1.2.3");
    EXPECT_EQ(call.connectType, "TCP");
    EXPECT_EQ(call.videoFormat, "");
    EXPECT_EQ(call.audioFormat, "");
    EXPECT_TRUE(call.sendAudio && call.receiveAudio && call.sendVideo && call.receiveVideo);
    EXPECT_EQ(call.maxBandwidth, 28);
}

TEST_F(OnlineLookupTest, TheServersAreAskedInReverseFileOrderAndTheFirstResultIsCalled) {
    // One directory under two names: a repeated name would be dropped on reading, and two answers
    // are needed to show that the second is ignored.
    WriteServers({{"127.0.0.1", DirectoryPort()},
                  {"four11.example", DirectoryPort()},
                  {"localhost", DirectoryPort()}});
    const auto& connections = Page().GetUlsConnections();
    ASSERT_EQ(connections.size(), 2u) << "the four11 server is passed over";
    EXPECT_EQ(connections[0]->GetServerName(), "localhost");
    EXPECT_EQ(connections[1]->GetServerName(), "127.0.0.1");
    // Forgets the addresses checked so far, so that the last one recorded below belongs to this
    // lookup.
    host.verified.clear();
    Show([&](QWidget*) {
        CallRow(0);  // Annie, whose address is a directory name
        EXPECT_TRUE(Waiting());
        EXPECT_FALSE(CallEnabled());
        EXPECT_EQ(TimerInterval(), 25000);
        // Both servers know Ann; the first answer calls her and closes the sheet.
        EXPECT_TRUE(WaitFor([&] { return !host.calls.empty(); }));
        Settle();  // the window lives until the sheet's loop ends: the second answer arrives
    });
    ASSERT_EQ(host.calls.size(), 1u) << "the second answer is ignored";
    ExpectLookupCall(host.calls[0]);
    // The host was asked about the address the directory reported, with the connect type the call
    // carries, not about the entry's e-mail address.
    EXPECT_EQ(host.verified.back(), (std::pair<std::string, std::string>{"10.1.2.3", "TCP"}));
    EXPECT_EQ(Row(1)->Address, "ann@call.example") << "the entry is not changed";
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OnlineLookupTest, AFalseVerifyAddressDoesNotStopTheCall) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(0);
        // Changed after the button is pressed, so the refusal meets the address that the directory
        // reports.
        host.rule = [](const std::string&, const std::string&) { return false; };
        EXPECT_TRUE(WaitFor([&] { return !host.calls.empty(); }));
    });
    ASSERT_EQ(host.calls.size(), 1u);
    ExpectLookupCall(host.calls[0]);
}

TEST_F(OnlineLookupTest, AResultWhileAnotherTabIsShownStillCalls) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(0);
        // Moves the sheet away from the page that started the lookup while its answer is still on
        // the way.
        Sheet().SetActivePage(1);
        EXPECT_TRUE(WaitFor([&] { return !host.calls.empty(); }));
    });
    ASSERT_EQ(host.calls.size(), 1u);
    ExpectLookupCall(host.calls[0]);
}

TEST_F(OnlineLookupTest, TheTimeOutTellsTheUserAndEndsTheWait) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(0);
        // Before any answer can arrive, as though 25 seconds had passed.
        ASSERT_TRUE(Page().FireTimer(kLookupTimer));
        EXPECT_FALSE(Waiting());
        EXPECT_TRUE(CallEnabled());
        EXPECT_EQ(TimerInterval(), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, kNotOnline);
        EXPECT_EQ(boxes.shown[0].caption, "Attempted to call!");
        // This message has no owner window, unlike the abort message, which belongs to the page.
        EXPECT_EQ(boxes.shown[0].owner, nullptr);
        Settle();  // Ann's answer comes too late
        EXPECT_TRUE(host.calls.empty());
        ClickItem(1);  // no abort message: the lookup is over
        EXPECT_EQ(boxes.shown.size(), 1u);
        // No call has closed the sheet, so the test has to.
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OnlineLookupTest, ChoosingAnotherEntryOrTypingThatMovesTheSelectionAborts) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    struct Case {
        const char* how;
        std::function<void()> act;
    };
    // Three ways to move the selection from Annie to Bert, each of which has to end the lookup in
    // the same manner.
    const Case cases[] = {
        {"click", [this] { ClickItem(1); }},
        {"typing",
         [this] {
             Control<QLineEdit>(1024)->selectAll();
             Type("B");
         }},
        {"right click",
         [this] {
             // The Escape that closes the menu has to be queued before the click that opens it.
             driver.Then([](QWidget* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
             RightClickItem(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        boxes.shown.clear();
        Show([&](QWidget*) {
            // The cases share one sheet, so the text typed by the case before has to go first.
            ClearFind();
            CallRow(0);
            // A find text that matches nothing leaves the summary, so the wait goes on.
            Type("x");
            EXPECT_TRUE(Waiting());
            EXPECT_TRUE(boxes.shown.empty());
            c.act();
            // An abort ends the wait, stops the timer, tells the user once and hands the Call
            // button to the newly selected entry.
            EXPECT_FALSE(Waiting());
            EXPECT_EQ(TimerInterval(), 0);
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, "Call aborted by user");
            EXPECT_EQ(boxes.shown[0].caption, "Address Book");
            EXPECT_EQ(boxes.shown[0].owner, Page().GetWindow());
            EXPECT_EQ(SelectedText(), "Bert");
            EXPECT_TRUE(CallEnabled()) << "Call follows the entry now shown";
            Settle();  // Ann's answer places no call
            Close();
        });
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST_F(OnlineLookupTest, ClosingTheSheetWhileWaitingAbortsWhenThePageIsSetUpAgain) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(0);
        Close();
    });
    // Closing leaves the lookup marked as waiting and shows nothing. The abort is told at the
    // start of the next Show, once the page is set up again.
    EXPECT_TRUE(Waiting());
    EXPECT_TRUE(boxes.shown.empty());
    Settle();  // the answer went with the window
    EXPECT_TRUE(host.calls.empty());
    Show([&](QWidget*) {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Call aborted by user");
        EXPECT_FALSE(Waiting());
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

// A vCard file of one card with this full name, in the test's folder.
std::string CardFile(const testing_support::TempDir& folder, const std::string& fullName) {
    return folder
        .WriteFile(fullName + ".vcf",
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:" + fullName + "\r\nEND:VCARD\r\n")
        .string();
}

TEST_F(OnlineLookupTest, ADropWhileALookupWaitsEndsTheLookupAndCallWaitsForTheDrop) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    const std::vector<std::string> files = {CardFile(folder, "Zed One"),
                                            CardFile(folder, "Zed Two")};
    // Each flag starts at the value the checks below reject, so a timer that does not run cannot
    // let the test pass.
    bool ranDuringDrop = false;
    bool waitingDuringDrop = true;
    bool callEnabledDuringDrop = true;
    Show([&](QWidget*) {
        CallRow(0);  // Annie, looked up first
        ASSERT_TRUE(Waiting());
        // Runs when the drop lets the event loop run between its files.
        QTimer::singleShot(0, [&] {
            ranDuringDrop = true;
            waitingDuringDrop = Waiting();
            callEnabledDuringDrop = CallEnabled();
        });
        // Both files have been imported when this returns, so the flags set by the timer can be
        // checked right after it.
        Page().DispatchDropFiles(files);
        EXPECT_TRUE(ranDuringDrop);
        EXPECT_FALSE(waitingDuringDrop) << "the lookup could still call in the middle of the drop";
        EXPECT_FALSE(callEnabledDuringDrop);
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(TimerInterval(), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Call aborted by user");
        EXPECT_TRUE(CallEnabled()) << "Call is the shown entry's again";
        Settle();  // Ann's answer places no call
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
    // The fixture's entries hold the ids up to 4.
    ASSERT_TRUE(Row(5).has_value());
    EXPECT_EQ(Row(5)->Name, "Zed One");
    ASSERT_TRUE(Row(6).has_value());
    EXPECT_EQ(Row(6)->Name, "Zed Two");
}

TEST_F(OnlineLookupTest, CallWaitsForADropAndIsTheEntrysAgainAfterIt) {
    const std::vector<std::string> files = {CardFile(folder, "Zed One"),
                                            CardFile(folder, "Zed Two")};
    bool ranDuringDrop = false;
    bool callEnabledDuringDrop = true;
    Show([&](QWidget*) {
        ClickItem(1);  // Bert, called at once
        ASSERT_TRUE(CallEnabled());
        QTimer::singleShot(0, [&] {
            ranDuringDrop = true;
            callEnabledDuringDrop = CallEnabled();
        });
        Page().DispatchDropFiles(files);
        EXPECT_TRUE(ranDuringDrop);
        EXPECT_FALSE(callEnabledDuringDrop);
        // Call was enabled before the drop and off during it; with Bert's entry shown it has to
        // come back.
        EXPECT_TRUE(CallEnabled());
        Close();
    });
    EXPECT_TRUE(Row(6).has_value()) << "every file of the drop was imported";
    EXPECT_TRUE(boxes.shown.empty()) << "no lookup waited, so none was aborted";
}

TEST_F(OnlineLookupTest, WithNoUsableServerCallShowsTheNoServerMessage) {
    struct Case {
        const char* what;
        std::string ulsDat;
    };
    const Case cases[] = {
        {"no uls.dat", ""},
        {"only a four11 server", testing_support::UlsDatRecord("www.four11.example", 389)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page takes its servers from uls.dat when it is built, so the old sheet has to go
        // before the file changes.
        sheet.reset();
        boxes.shown.clear();
        std::filesystem::remove(folder / "uls.dat");
        // An empty text means no file at all, not an empty one.
        if (!c.ulsDat.empty()) folder.WriteFile("uls.dat", c.ulsDat);
        Show([&](QWidget*) {
            CallRow(0);
            // With no server to ask, no wait begins: Call stays enabled and the timer is off.
            EXPECT_FALSE(Waiting());
            EXPECT_TRUE(CallEnabled());
            EXPECT_EQ(TimerInterval(), 0);
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].caption, "No Uls Server Selected!");
            Close();
        });
    }
}

TEST_F(OnlineLookupTest, ServersThatRefuseOrNeverAnswerCallNobodyAndTimeOut) {
    MuteServer silent;
    DeadPort dead;
    WriteServers(
        {{"127.0.0.1", dead.Port()}, {"127.0.0.1", silent.Port()}, {"localhost", silent.Port()}});
    ASSERT_EQ(Page().GetUlsConnections().size(), 2u) << "a repeated name is read once";
    Show([&](QWidget*) {
        CallRow(0);
        // One refusal does not end the wait while another server has yet to answer.
        Settle(500);
        EXPECT_TRUE(Waiting());
        EXPECT_TRUE(host.calls.empty());
        ClickItem(2);  // the page is not held up: the user can go on
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The click on another row aborted the first lookup and gave the first message. This
        // starts a second lookup, whose time-out gives the next one.
        CallRow(0);
        ASSERT_TRUE(Page().FireTimer(kLookupTimer));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, kNotOnline);
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OnlineLookupTest, WhenNoServerCanBeReachedTheUserIsToldAtOnce) {
    DeadPort dead;
    // Further loopback addresses, where nothing listens on the dead port either.
    const auto loopback = [](int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back("127.0.0." + std::to_string(2 + i));
        return names;
    };
    // Each server named with why it failed.
    const auto refused = [&](int last) {
        std::string text;
        for (int i = 2; i <= last; ++i) {
            const std::string host = "127.0.0." + std::to_string(i);
            if (i > 2) text += ", ";
            text += host + " (cannot connect to " + host + ":" + std::to_string(dead.Port()) +
                    ": Connection refused)";
        }
        return text;
    };
    struct Case {
        std::vector<std::string> names;
        std::string text;
    };
    const Case cases[] = {
        {loopback(1), "No directory server could be reached: " + refused(2) + "."},
        {loopback(7), "No directory server could be reached: " + refused(6) + " and 2 more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sheet.reset();
        boxes.shown.clear();
        std::vector<std::pair<std::string, int>> servers;
        for (const std::string& name : c.names) servers.emplace_back(name, dead.Port());
        WriteServers(servers);
        Show([&](QWidget*) {
            CallRow(0);
            // No timer is fired here: the message comes from the refusals themselves, and the wait
            // ends with it.
            EXPECT_TRUE(WaitFor([&] { return !boxes.shown.empty(); }, 6000));
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, c.text);
            EXPECT_EQ(boxes.shown[0].caption, "Attempted to call!");
            EXPECT_FALSE(Waiting());
            EXPECT_TRUE(CallEnabled());
            EXPECT_EQ(TimerInterval(), 0);
            Close();
        });
    }
    // A server that answers without the user keeps the wait to its time-out.
    sheet.reset();
    boxes.shown.clear();
    // One refusal and one answer without a match: the wait goes on, and the message in the end is
    // the time-out's, not the one about unreachable servers.
    WriteServers({{"127.0.0.2", dead.Port()}, {"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(2);  // nobody@nowhere.example
        Settle(500);
        EXPECT_TRUE(Waiting());
        EXPECT_TRUE(boxes.shown.empty());
        ASSERT_TRUE(Page().FireTimer(kLookupTimer));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, kNotOnline);
        Close();
    });
}

TEST_F(OnlineLookupTest, AServerThatComesUpAfterThePageIsFoundByTheNextCall) {
    testing_support::ScratchDirectory late;
    // A failed ASSERT in the helper returns from the helper alone, so it is passed on here to stop
    // the test.
    ASSERT_NO_FATAL_FAILURE(
        testing_support::StartDirectory(late, testing_support::DirectoryPageUsers()));
    // The first start loads the users. The restart below takes no file and has to come back with
    // the same users on the port written to uls.dat.
    late.Stop();
    WriteServers({{"127.0.0.1", late.Port()}});
    // A server that is down still has its connection in the page, ready for a later call.
    ASSERT_EQ(Page().GetUlsConnections().size(), 1u);  // the page is built while it is down
    ASSERT_TRUE(late.Start());
    Show([&](QWidget*) {
        CallRow(0);
        EXPECT_TRUE(WaitFor([&] { return !host.calls.empty(); }));
    });
    ASSERT_EQ(host.calls.size(), 1u);
    ExpectLookupCall(host.calls[0]);
}

TEST_F(OnlineLookupTest, TheLookupsOfTwoControlsKeepTheirOwnState) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    testing_support::TestHost otherHost;
    otherHost.rule = host.rule;
    // Both sheets work on the same store, but each has a host of its own, so a recorded call shows
    // which lookup it came from.
    CMainPropertySheet other(&otherHost, store.get());
    otherHost.sheet = &other;
    Show([&](QWidget*) {
        CallRow(2);  // nobody@nowhere.example: no answer comes
        // The second control's sheet, over the first: its lookup is answered and calls.
        driver.Then([&](QWidget*) {
            auto* page = dynamic_cast<CMainPropertyPage*>(other.GetPage(0));
            QListView* list = dynamic_cast<QListView*>(page->GetDlgItem(1046));
            ASSERT_NE(list, nullptr);
            // The second sheet is driven through its own controls, because CallRow and the
            // fixture's other helpers act on the first.
            list->setCurrentIndex(list->model()->index(0, 0));  // Annie
            QTest::mouseClick(dynamic_cast<QPushButton*>(page->GetDlgItem(1020)), Qt::LeftButton);
            EXPECT_TRUE(WaitFor([&] { return !otherHost.calls.empty(); }));
        });
        other.DoModal();
        ASSERT_EQ(otherHost.calls.size(), 1u);
        // The first lookup still waits, and its time-out is not taken for answered.
        EXPECT_TRUE(Waiting());
        EXPECT_FALSE(CallEnabled());
        ASSERT_TRUE(Page().FireTimer(kLookupTimer));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, kNotOnline);
        EXPECT_TRUE(CallEnabled());
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OnlineLookupTest, AnUnknownNameFindsNobodyAndTimesOut) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(2);  // nobody@nowhere.example
        // The server has time to answer without a match, yet the wait goes on until the time-out.
        Settle(500);
        EXPECT_TRUE(Waiting());
        ASSERT_TRUE(Page().FireTimer(kLookupTimer));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, kNotOnline);
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OnlineLookupTest, AUserFoundWithoutAnAddressIsNotCalledAndTheTimeOutSaysSo) {
    WriteServers({{"127.0.0.1", DirectoryPort()}});
    Show([&](QWidget*) {
        CallRow(3);  // Zoe, whom the directory lists without an IP address
        Settle(500);
        EXPECT_TRUE(host.calls.empty());
        EXPECT_TRUE(Waiting()) << "another server may still answer";
        EXPECT_FALSE(CallEnabled());
        ASSERT_TRUE(Page().FireTimer(kLookupTimer));
        ASSERT_EQ(boxes.shown.size(), 1u);
        // The text differs from kNotOnline: the page has kept in mind that the user was found,
        // though without an address.
        EXPECT_EQ(boxes.shown[0].text,
                  "The user is registered with the Uls server, but without an address to call.");
        EXPECT_EQ(boxes.shown[0].caption, "Attempted to call!");
        EXPECT_TRUE(CallEnabled());
        Close();
    });
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(OnlineLookupTest, AnotherServersAddressIsCalledAfterOneWithout) {
    testing_support::ScratchDirectory elsewhere;
    // A second directory knows the same e-mail address, here with an IP address and another name.
    testing_support::StartDirectory(
        elsewhere, {{"Nemo Found", "", "", "", "nemo@call.example", "10.7.7.7", "", "s=a"}});
    // The outcome does not hang on which answer arrives first: the one without an address places
    // no call and leaves the wait open for the other.
    WriteServers({{"127.0.0.1", DirectoryPort()}, {"localhost", elsewhere.Port()}});
    Show([&](QWidget*) {
        CallRow(3);
        EXPECT_TRUE(WaitFor([&] { return !host.calls.empty(); }));
    });
    ASSERT_EQ(host.calls.size(), 1u);
    // Name and address come from the same answer, the one that has an address to call.
    EXPECT_EQ(host.calls[0].name, "Nemo Found");
    EXPECT_EQ(host.calls[0].address, "10.7.7.7");
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
