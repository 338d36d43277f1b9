// The main address book sheet on real widgets with a real Uls.ini in the test's configuration
// folder: where it opens, which page it shows, what it saves, and what it hands its pages.
#include "calllog/CCallLogPage.h"
#include "dialogs/CMainPropertyPage.h"
#include "dialogs/CMainPropertySheet.h"
#include "directory/CUlsSearchPropPage.h"
#include "events/CControlEvents.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ConfigurationDirectory.h"
#include "platform/files/RegularFile.h"
#include "settings/SettingsFile.h"
#include "store/CAddresses.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"
#include "ui/Notifications.h"
#include "web/CFour11PropertyPage.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testing_support::Child;
using testing_support::Click;
using testing_support::ModalDriver;

// A host that does nothing: it reports each address as not verified and ignores calls. The tests
// need a non-null host that they can compare by address, not one that acts.
class NoHost final : public CControlEvents {
  public:
    bool VerifyAddress(const std::string&, const std::string&) override { return false; }
    void CallUser(const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, bool, bool, bool, bool, std::int16_t) override {}
};

std::filesystem::path SettingsPath() { return platform::ConfigurationDirectory() / "Uls.ini"; }

// A file that can't be read gives empty text, so a sheet that saved nothing shows up as a failed
// search with a message rather than as an access to an empty optional.
std::string SettingsText() { return platform::ReadWholeFile(SettingsPath()).value_or(""); }

// ASSERT_TRUE needs a function that returns void. When it fails it leaves this helper, not the
// test that called it.
void WriteSettings(const std::string& text) {
    ASSERT_TRUE(platform::WriteFileAtomically(SettingsPath(), text));
}

class MainPropertySheetTest : public ::testing::Test {
  protected:
    // Uls.ini outlives a sheet, so a place saved by one test would become the opening place of the
    // next. Removing a file that isn't there is no error.
    void SetUp() override { std::filesystem::remove(SettingsPath()); }
    void TearDown() override { std::filesystem::remove(SettingsPath()); }

    QTabWidget* Tabs(QWidget* window) { return Child<QTabWidget>(window, "sheetTabs"); }

    // The sheets keep a pointer to the host. As a member of the fixture it outlives the sheets,
    // which are locals of the test bodies.
    NoHost host;
};

TEST_F(MainPropertySheetTest, FirstShowWithoutSettings) {
    CMainPropertySheet sheet(&host, nullptr);
    ModalDriver driver;
    // The step is queued before DoModal, which does not return until the sheet has closed. The
    // step therefore has to close the window itself.
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Mirabold Talvex Address Book");
        EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(200, 200));
        QTabWidget* tabs = Tabs(window);
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), "Personal Address Book");
        EXPECT_EQ(tabs->tabText(1), "Web Search");
        EXPECT_EQ(tabs->tabText(2), "Uls Name Query");
        EXPECT_EQ(tabs->tabText(3), "Call Logging");
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(window->findChild<QPushButton*>("ctl12321"), nullptr) << "no Apply button";
        // The address book page has made the sheet's changes final.
        EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "Close");
        EXPECT_FALSE(Child<QPushButton>(window, "ctl2")->isEnabled());
        Click(window, "ctl1");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    // Nothing was moved, so the place and page read after closing are the ones the sheet opened
    // with.
    EXPECT_EQ(SettingsFile::ReadXPosition(), 200);
    EXPECT_EQ(SettingsFile::ReadYPosition(), 200);
    EXPECT_EQ(SettingsFile::ReadActivePage(), 0);
}

TEST_F(MainPropertySheetTest, ReopensWhereTheUserLeftItHoweverItClosed) {
    enum class Close { CloseButton, PressCancel, TitleBar, Escape };
    for (const Close how :
         {Close::CloseButton, Close::PressCancel, Close::TitleBar, Close::Escape}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Each way of closing starts without a file, so the values found below must come from this
        // close and not from the round before.
        std::filesystem::remove(SettingsPath());
        CMainPropertySheet sheet(&host, nullptr);
        // Filled by the first step and compared in the second, so it has to live outside both
        // lambdas.
        QSize firstSize;
        ModalDriver driver;
        driver.Then([&](QWidget* window) {
            firstSize = window->frameGeometry().size();
            // QWidget::move places the corner of the frame, not of the client area, which is why
            // the second opening is checked through frameGeometry. The numbers and tab 2 differ
            // from the defaults of 200, 200 and page 0, so a place that was not saved can't pass.
            window->move(321, 45);
            Tabs(window)->tabBar()->setCurrentIndex(2);
            switch (how) {
                case Close::CloseButton:
                    Click(window, "ctl1");
                    break;
                case Close::PressCancel:
                    sheet.PressButton(ui::PSBTN_CANCEL);  // as a call through the host closes it
                    break;
                case Close::TitleBar:
                    window->close();  // the close box and Alt+F4, with Cancel disabled
                    break;
                case Close::Escape:
                    QTest::keyClick(window, Qt::Key_Escape);
                    break;
            }
            // Each way of closing takes effect before the call returns, so the step can check it
            // here.
            EXPECT_FALSE(window->isVisible());
        });
        sheet.DoModal();
        // The raw text is searched, not the values from SettingsFile, to prove that the keys
        // themselves were written under their section.
        const std::string saved = SettingsText();
        EXPECT_NE(saved.find("[Mirabold_Server]"), std::string::npos) << saved;
        EXPECT_NE(saved.find("X_Position=321"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Y_Position=45"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Active_Page=2"), std::string::npos) << saved;

        // The same sheet object is opened a second time, so a closed sheet must be able to build
        // its window again and take up the saved place.
        driver.Then([&](QWidget* window) {
            EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(321, 45));
            EXPECT_EQ(window->frameGeometry().size(), firstSize);
            EXPECT_EQ(Tabs(window)->currentIndex(), 2);
            EXPECT_EQ(sheet.GetActiveIndex(), 2);
            // The search page, shown first this time, also makes the changes final.
            EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "Close");
            Click(window, "ctl1");
        });
        sheet.DoModal();
    }
}

TEST_F(MainPropertySheetTest, SavedPlaceIsUsedAsWrittenAndTheSizeNeverChanges) {
    struct Case {
        const char* settings;
        QPoint expectedPlace;
        int expectedPage;
    };
    // Positions are taken as they stand, even negative or far off the screen. Pages run from 0 to
    // 3, so 7 and -1 both open page 0, while 1 is used. Missing keys fall back to 200, 200 and
    // page 0, and Width and Height have no effect.
    const Case cases[] = {
        {"[Mirabold_Server]\nX_Position=-50\nY_Position=-7\n", QPoint(-50, -7), 0},
        {"[Mirabold_Server]\nX_Position=9000\nY_Position=40\nActive_Page=1\n", QPoint(9000, 40), 1},
        {"[Mirabold_Server]\nActive_Page=7\nWidth=10\nHeight=10\n", QPoint(200, 200), 0},
        {"[Mirabold_Server]\nActive_Page=-1\n", QPoint(200, 200), 0},
    };
    // Shared by all the cases: a default QSize counts as empty, so the first case fills it in and
    // the later ones must match it.
    QSize size;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        WriteSettings(c.settings);
        CMainPropertySheet sheet(&host, nullptr);
        ModalDriver driver;
        driver.Then([&](QWidget* window) {
            EXPECT_EQ(window->frameGeometry().topLeft(), c.expectedPlace);
            if (size.isEmpty()) size = window->frameGeometry().size();
            EXPECT_EQ(window->frameGeometry().size(), size);
            EXPECT_EQ(Tabs(window)->currentIndex(), c.expectedPage);
            Click(window, "ctl1");
        });
        sheet.DoModal();
        // Closing saves what was shown, not what the file held: after Active_Page=7 the page reads
        // back as 0.
        EXPECT_EQ(SettingsFile::ReadXPosition(), c.expectedPlace.x());
        EXPECT_EQ(SettingsFile::ReadYPosition(), c.expectedPlace.y());
        EXPECT_EQ(SettingsFile::ReadActivePage(), c.expectedPage);
    }
}

TEST_F(MainPropertySheetTest, PagesReceiveTheControlsInterfacesAndTheStore) {
    // Declared before the store, so the folder is destroyed after the store whose file lies in it.
    testing_support::TempDir folder;
    CAddresses store((folder / "address.mdb").string());
    CMainPropertySheet sheet(&host, &store);
    ASSERT_EQ(sheet.GetPageCount(), 4);
    // Each cast gives null if the page at that index is of another type, so the four together also
    // fix the order of the pages. They are checked before the first use.
    auto* book = dynamic_cast<CMainPropertyPage*>(sheet.GetPage(0));
    auto* web = dynamic_cast<CFour11PropertyPage*>(sheet.GetPage(1));
    auto* uls = dynamic_cast<CUlsSearchPropPage*>(sheet.GetPage(2));
    auto* log = dynamic_cast<CCallLogPage*>(sheet.GetPage(3));
    ASSERT_TRUE(book && web && uls && log);
    EXPECT_EQ(book->GetControlEvents(), &host);
    EXPECT_EQ(book->GetAddressStore(), &store);
    // The web page is handed the sheet itself, where the other three are given the host.
    EXPECT_EQ(web->GetSheet(), &sheet);
    EXPECT_EQ(uls->GetControlEvents(), &host);
    EXPECT_EQ(log->GetControlEvents(), &host);
    // The sheet has not been opened: the pages get their pointers on construction, before there is
    // a window.
    EXPECT_FALSE(sheet.IsWindowShown());
    EXPECT_EQ(sheet.GetWindow(), nullptr);
}

TEST_F(MainPropertySheetTest, EveryPageShowsItsTemplatesControls) {
    // The call log page opens call.log in the current folder.
    const testing_support::TempDir folder;
    // Declared after the folder and so destroyed before it, while the folder still exists.
    const testing_support::CurrentDirectory cwd(folder.Path());
    CMainPropertySheet sheet(&host, nullptr);
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        QTabWidget* tabs = Tabs(window);
        // One row for each page in tab order. Pages with fewer than six controls repeat their ids
        // to fill the row, since an entry left out would become 0 and be looked up as a control.
        const int ids[][6] = {{1024, 1046, 1015, 1016, 1017, 1020},
                              {229, 223, 229, 223, 229, 223},
                              {218, 224, 225, 219, 228, 227},
                              {232, 233, 230, 234, 232, 233}};
        for (int page = 0; page < 4; ++page) {
            // A control on a tab that isn't current is not visible, so the page has to be selected
            // before its controls are checked.
            tabs->tabBar()->setCurrentIndex(page);
            ASSERT_EQ(tabs->currentIndex(), page);
            for (const int id : ids[page]) {
                QWidget* control = sheet.GetPage(page)->GetDlgItem(id);
                ASSERT_NE(control, nullptr) << "page " << page << " control " << id;
                EXPECT_TRUE(control->isVisible());
            }
        }
        Click(window, "ctl1");
    });
    sheet.DoModal();
    // The loop ended on the last tab, and that is the page saved.
    EXPECT_EQ(SettingsFile::ReadActivePage(), 3);
}

}  // namespace
