// The Web Search page on real widgets: the browser found through our registry or a fake
// desktop's associations, started as a real program (a script that records its arguments), the
// settings it writes on first use, and the sheet it closes.
#include "platform/files/ConfigurationDirectory.h"
#include "platform/registry/Registry.h"
#include "settings/SettingsFile.h"
#include "support/FakeDesktop.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "ui/CPropertySheet.h"
#include "ui/Notifications.h"
#include "web/CFour11PropertyPage.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::Child;
using testing_support::FakeDesktop;
using testing_support::ModalDriver;
using Words = std::vector<std::string>;

constexpr int kFour11 = 223;
constexpr int kMirabold = 229;
constexpr const char* kFour11Default =
    "http://www.four11.example/cgi-bin/Four11Main?AffinitySearch&source=qrn";
constexpr const char* kMiraboldDefault = "http://search.mirabold.example";

class WebSearchPageTest : public ::testing::Test {
  protected:
    WebSearchPageTest() : sheet("Web Search Test") {
        sheet.AddPage(&page);
        page.SetSheet(&sheet);
        browser = desktop.WriteBrowser("bin/browser");
    }
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }

    static void Forget() {
        std::filesystem::remove(platform::ConfigurationDirectory() / "registry.txt");
        std::filesystem::remove(platform::ConfigurationDirectory() / "Uls.ini");
    }

    // The classes-root entries of a ".htm" class whose open command is `command`.
    static void RegisterCommand(const std::string& command) {
        platform::Registry().Update([&](platform::RegistryTree& tree) {
            tree.SetValue(".htm", "", std::string("htmlfile"));
            tree.SetValue("htmlfile", "", std::string("HTML Document"));
            tree.SetValue("htmlfile\\shell", "", std::string("open"));
            tree.SetValue("htmlfile\\shell\\open", "", std::string("&Open"));
            tree.SetValue("htmlfile\\shell\\open\\command", "", command);
        });
    }

    // Shows the sheet, clicks the button, and answers the sheet's result; a sheet that stays
    // open is closed with Cancel and answers IDCANCEL.
    int Click(int button) {
        driver.Then([&, button](QWidget* window) {
            QTest::mouseClick(Child<QPushButton>(page.GetWindow(), QString("ctl%1").arg(button)),
                              Qt::LeftButton);
            if (window->isVisible()) {
                stayedOpen = true;
                sheet.PressButton(ui::PSBTN_CANCEL);
            }
        });
        stayedOpen = false;
        return sheet.DoModal();
    }

    void ExpectFailure() {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Could not open Web browser.");
        EXPECT_EQ(boxes.shown[0].flags & 0xF, platform::MB_OK);
        EXPECT_TRUE(stayedOpen) << "the sheet stays open";
        EXPECT_EQ(desktop.Starts(browser), 0) << "no browser started";
        boxes.shown.clear();
    }

    FakeDesktop desktop;
    std::filesystem::path browser;
    testing_support::RecordingMessageBox boxes;
    CFour11PropertyPage page;
    ui::CPropertySheet sheet;
    ModalDriver driver;
    bool stayedOpen = false;
};

TEST_F(WebSearchPageTest, SetUpTurnsOkIntoCloseAndShowsBothPictures) {
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "Close");
        EXPECT_FALSE(Child<QPushButton>(window, "ctl2")->isEnabled());
        for (const int id : {kFour11, kMirabold}) {
            auto* button = Child<QPushButton>(page.GetWindow(), QString("ctl%1").arg(id));
            EXPECT_EQ(button->iconSize(), QSize(90, 26)) << id;
            EXPECT_FALSE(button->icon().isNull()) << id;
        }
        sheet.PressButton(ui::PSBTN_OK);
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
}

// A button shown as a picture keeps its caption's mnemonic and its name: Alt+D presses
// "Mirabol&d", and Enter presses whichever picture button has the focus.
TEST_F(WebSearchPageTest, PictureButtonsKeepTheirMnemonicAndName) {
    RegisterCommand(browser.string() + " %1");
    for (const char* how : {"alt+d", "enter"}) {
        SCOPED_TRACE(how);
        driver.Then([&](QWidget* window) {
            auto* mirabold = Child<QPushButton>(page.GetWindow(), QString("ctl%1").arg(kMirabold));
            EXPECT_EQ(mirabold->accessibleName(), "Mirabold");
            EXPECT_TRUE(mirabold->text().isEmpty()) << "the picture shows instead";
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            if (std::string(how) == "enter") {
                mirabold->setFocus(Qt::TabFocusReason);
                QTest::keyClick(mirabold, Qt::Key_Return);
            } else {
                QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
            }
            // Qt may press a button for its mnemonic a moment later.
            static_cast<void>(QTest::qWaitFor([&] { return !window->isVisible(); }));
            if (window->isVisible()) {
                ADD_FAILURE() << "the button was not pressed";
                sheet.PressButton(ui::PSBTN_CANCEL);
            }
        });
        EXPECT_EQ(sheet.DoModal(), ui::IDOK);
        EXPECT_EQ(desktop.WaitForArguments(browser), Words{kMiraboldDefault});
    }
}

TEST_F(WebSearchPageTest, RegistryCommandForms) {
    const std::string path = browser.string();
    const auto spaced = desktop.WriteBrowser("My Programs/web browser");
    struct Case {
        const char* form;
        std::string command;
        std::filesystem::path program;
        Words arguments;
    };
    const Case cases[] = {
        {"quoted path, quoted %1", "\"" + path + "\" \"%1\"", browser, {kFour11Default}},
        {"quoted path with blanks", "\"" + spaced.string() + "\" \"%1\"", spaced, {kFour11Default}},
        {"unquoted path, %1", path + " %1", browser, {kFour11Default}},
        {"unquoted path, options, quoted %1",
         path + " --new-window -x \"%1\"",
         browser,
         {"--new-window", "-x", kFour11Default}},
        {"no %1", path, browser, {kFour11Default}},
        {"no %1, options", path + " --private", browser, {"--private", kFour11Default}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        for (const auto& entry : std::filesystem::directory_iterator(c.program.parent_path())) {
            if (entry.path().extension() == ".args") std::filesystem::remove(entry.path());
        }
        RegisterCommand(c.command);
        EXPECT_EQ(Click(kFour11), ui::IDOK) << "a started browser ends the sheet with OK";
        EXPECT_EQ(desktop.WaitForArguments(c.program), c.arguments);
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WebSearchPageTest, DefaultsAreWrittenOnFirstUseThenTheSettingsAreOpened) {
    RegisterCommand(browser.string() + " %1");
    EXPECT_EQ(Click(kMirabold), ui::IDOK);
    EXPECT_EQ(desktop.WaitForArguments(browser), Words{kMiraboldDefault});
    std::string written;
    SettingsFile::ReadMiraboldWebPage(written);
    EXPECT_EQ(written, kMiraboldDefault);
    written.clear();
    SettingsFile::ReadFour11WebPage(written);
    EXPECT_EQ(written, "") << "only the clicked button's key is written";

    // Whatever the key holds is handed over as one argument, nothing run by a shell.
    const auto marker = desktop.Folder() / "ran";
    const std::string hostile = "http://x.example/?a=1;touch " + marker.string() + "&b=$(touch " +
                                marker.string() + ")`id` \"quoted\" 'single' | cat";
    SettingsFile::WriteFour11WebPage(hostile);
    std::filesystem::remove_all(browser.parent_path());
    browser = desktop.WriteBrowser("bin/browser");
    EXPECT_EQ(Click(kFour11), ui::IDOK);
    EXPECT_EQ(desktop.WaitForArguments(browser), Words{hostile});
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WebSearchPageTest, FailuresShowTheMessageAndKeepTheSheetOpen) {
    // No association anywhere.
    EXPECT_EQ(Click(kFour11), ui::IDCANCEL);
    ExpectFailure();
    std::string written;
    SettingsFile::ReadFour11WebPage(written);
    EXPECT_EQ(written, kFour11Default) << "the default written by the click stays";

    // The options stay in the program name when they come before a quote at the very start.
    RegisterCommand("\"" + browser.string() + " --new-window\" \"%1\"");
    EXPECT_EQ(Click(kFour11), ui::IDCANCEL);
    ExpectFailure();

    RegisterCommand((desktop.Folder() / "no-such-browser").string() + " %1");
    EXPECT_EQ(Click(kFour11), ui::IDCANCEL);
    ExpectFailure();

    // A value that does not fit the 512-byte buffer is not read.
    RegisterCommand(browser.string() + " " + std::string(511 - browser.string().size(), 'x'));
    EXPECT_EQ(Click(kFour11), ui::IDCANCEL);
    ExpectFailure();

    // A URL that would be read as an option is never handed over.
    RegisterCommand(browser.string() + " %1");
    SettingsFile::WriteFour11WebPage("--remote-debugging-port=9222");
    EXPECT_EQ(Click(kFour11), ui::IDCANCEL);
    ExpectFailure();

    // A missing step on the way to the command.
    platform::Registry().Update(
        [](platform::RegistryTree& tree) { tree.DeleteKey("htmlfile\\shell\\open\\command"); });
    EXPECT_EQ(Click(kMirabold), ui::IDCANCEL);
    ExpectFailure();
}

TEST_F(WebSearchPageTest, DesktopAssociationNamesTheBrowser) {
    desktop.WriteApplication("web.desktop", "\"" + browser.string() + "\" --new-window %u");
    desktop.Write(desktop.ConfigHome() / "mimeapps.list",
                  "[Default Applications]\ntext/html=web.desktop\n");
    EXPECT_EQ(page.GetBrowserCommand(), "" + browser.string() + " --new-window %1");
    EXPECT_EQ(Click(kFour11), ui::IDOK);
    EXPECT_EQ(desktop.WaitForArguments(browser), (Words{"--new-window", kFour11Default}));

    // A desktop with only mimeinfo.cache.
    std::filesystem::remove(desktop.ConfigHome() / "mimeapps.list");
    std::filesystem::remove_all(browser.parent_path());
    browser = desktop.WriteBrowser("bin/browser");
    desktop.WriteApplication("cached.desktop", browser.string() + " %U");
    desktop.Write(desktop.DataSystem() / "applications" / "mimeinfo.cache",
                  "[MIME Cache]\nx-scheme-handler/http=cached.desktop;\n");
    EXPECT_EQ(Click(kMirabold), ui::IDOK);
    EXPECT_EQ(desktop.WaitForArguments(browser), Words{kMiraboldDefault});

    // Our registry's keys come before the desktop's.
    const auto other = desktop.WriteBrowser("other/browser");
    RegisterCommand("\"" + other.string() + "\" \"%1\"");
    EXPECT_EQ(Click(kMirabold), ui::IDOK);
    EXPECT_EQ(desktop.WaitForArguments(other), Words{kMiraboldDefault});
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
