// The main sheet on a real X server (Xvfb) with a real window manager (openbox), which frames
// the window as a desktop does: ten opens and closes leave the saved position where it was.
// The test starts both programs on a display of its own and skips when either is missing.
#include "dialogs/CMainPropertySheet.h"
#include "events/CControlEvents.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ConfigurationDirectory.h"
#include "platform/messagebox/MessageBox.h"
#include "settings/SettingsFile.h"
#include "support/ModalDriver.h"
#include "ui/ApplicationServices.h"
#include "ui/CPropertyPage.h"
#include "ui/CPropertySheet.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::string();
}

pid_t Start(const std::vector<std::string>& argv, int keepFd = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd) ::close(fd);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Xvfb and openbox for the test's lifetime, and the application on their display.
class WindowManagerDisplay final : public testing::Environment {
  public:
    WindowManagerDisplay(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void SetUp() override {
        const std::string xvfb = FindProgram("Xvfb");
        const std::string openbox = FindProgram("openbox");
        if (xvfb.empty() || openbox.empty()) {
            skipReason = "needs Xvfb and openbox (scripts/install-deps.sh installs both)";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            skipReason = "no pipe for Xvfb's display number";
            return;
        }
        m_xvfb = Start({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp"},
                       fds[1]);
        ::close(fds[1]);
        std::string display;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        ::close(fds[0]);
        if (display.empty()) {
            skipReason = "Xvfb did not start";
            return;
        }
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        m_openbox = Start({openbox, "--sm-disable"});
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        if (!WaitForFrames()) skipReason = "openbox did not frame a window";
    }

    void TearDown() override {
        m_app.reset();
        Stop(m_openbox);
        Stop(m_xvfb);
    }

    std::string skipReason;

  private:
    // The window manager is ready once it puts a frame around a window.
    static bool WaitForFrames() {
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        return QTest::qWaitFor([&] { return ui::FrameMargins(&probe).top() > 0; }, 10000);
    }

    int& m_argc;
    char** m_argv;
    pid_t m_xvfb = -1;
    pid_t m_openbox = -1;
    std::unique_ptr<QApplication> m_app;
};

WindowManagerDisplay* g_display = nullptr;

// The frame's corner in the window system's pixels: where it was put, or, on a desktop scaled
// by a fraction, the nearest pixel Qt can place a window at.
void ExpectFrameNear(const QWidget* window, QPoint expected) {
    const QPoint corner = ui::ToWindowSystemPixels(window, ui::FrameRect(window).topLeft());
    const int slack = window->devicePixelRatio() == 1.0 ? 0 : 1;
    EXPECT_LE((corner - expected).manhattanLength(), 2 * slack)
        << corner.x() << "," << corner.y() << " at scale " << window->devicePixelRatio();
}

class NoHost final : public CControlEvents {
  public:
    bool VerifyAddress(const std::string&, const std::string&) override { return false; }
    void CallUser(const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, bool, bool, bool, bool, std::int16_t) override {}
};

TEST(MainSheetUnderWindowManager, TenOpensAndClosesLeaveTheSavedPositionUnchanged) {
    if (!g_display->skipReason.empty()) GTEST_SKIP() << g_display->skipReason;
    const std::filesystem::path settings = platform::ConfigurationDirectory() / "Uls.ini";
    ASSERT_TRUE(platform::WriteFileAtomically(
        settings, "[Mirabold_Server]\nX_Position=199\nY_Position=180\n"));

    NoHost host;
    CMainPropertySheet sheet(&host, nullptr);
    for (int open = 0; open < 10; ++open) {
        SCOPED_TRACE(open);
        testing_support::ModalDriver driver;
        driver.Then([&](QWidget* window) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return ui::FrameMargins(window).top() > 0; }, 5000))
                << "the window manager framed the sheet";
            ExpectFrameNear(window, QPoint(199, 180));
            testing_support::Click(window, "ctl1");
        });
        sheet.DoModal();
        EXPECT_EQ(SettingsFile::ReadXPosition(), 199);
        EXPECT_EQ(SettingsFile::ReadYPosition(), 180);
    }
    std::filesystem::remove(settings);
}

// A page that shows a box while it is being set up, before its sheet is on the screen, as the
// address book page does when it ends a lookup left waiting at the last close.
constexpr ui::DialogTemplate kBoxPage{900, "Box", 0, 0, 200, 100, "MS Sans Serif", 8, {}};

class BoxAtSetUpPage final : public ui::CPropertyPage {
  public:
    BoxAtSetUpPage() : CPropertyPage(kBoxPage) {}

  protected:
    bool OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        platform::ShowMessageBox("Call aborted by user", "Address Book", platform::MB_OK,
                                 GetWindow());
        return true;
    }
};

// Placed and saved as the address book sheet is.
class PlacedSheet final : public ui::CPropertySheet {
  public:
    PlacedSheet() : CPropertySheet("Placed") { AddPage(&page); }
    BoxAtSetUpPage page;

  protected:
    void OnShowWindow(bool) override { MoveWindow(QRect(saved, GetWindowRect().size())); }
    void OnDestroy() override { saved = GetWindowRect().topLeft(); }

  public:
    QPoint saved{199, 180};
};

TEST(MainSheetUnderWindowManager, ABoxShownDuringSetUpDoesNotMoveTheSheet) {
    if (!g_display->skipReason.empty()) GTEST_SKIP() << g_display->skipReason;
    ui::InstallApplicationServices();
    PlacedSheet sheet;
    for (int open = 0; open < 10; ++open) {
        SCOPED_TRACE(open);
        testing_support::ModalDriver driver;
        driver.Then([&](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        driver.Then([&](QWidget* window) {
            // Every other time the sheet is closed at once, before its frame may have come.
            if (open % 2 == 0) {
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return ui::FrameMargins(window).top() > 0; }, 5000))
                    << "the window manager framed the sheet";
                ExpectFrameNear(window, QPoint(199, 180));
            }
            QTest::keyClick(window, Qt::Key_Return);
        });
        sheet.DoModal();
        EXPECT_EQ(sheet.saved, QPoint(199, 180));
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    g_display = new WindowManagerDisplay(argc, argv);
    testing::AddGlobalTestEnvironment(g_display);
    return RUN_ALL_TESTS();
}
