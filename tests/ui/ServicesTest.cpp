// The toolkit's services as tests script them: the Qt message box, the open-file dialog hook,
// the beep hook, and the wait cursor.
#include "platform/messagebox/MessageBox.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "ui/ApplicationServices.h"
#include "ui/CWaitCursor.h"
#include "ui/OpenFileDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testing_support::ModalDriver;
using testing_support::RecordingMessageBox;

// Exercises process-wide services: the message box, the open-file hook, the beep hook and the
// override cursor. A message box blocks its caller until it is answered, so its reply is queued on
// a ModalDriver before the call that opens it. The unattended mode skips the window and writes to
// standard error instead. Since these services outlive a single test, what a test body sets by
// hand it also puts back before it ends, and hooks that capture locals must not stay installed
// after those locals are gone.
TEST(MessageBoxService, ShowsPlainTextWithTheButtonsAndIconOfTheFlags) {
    ui::SetApplicationTitle("Velmora");
    ui::InstallApplicationServices();
    struct Case {
        unsigned flags;
        const char* caption;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press;  // NoButton: Escape
        int answer;
    };
    // Escape depends on the buttons: with OK alone it answers IDOK, with OK and Cancel it answers
    // IDCANCEL. An empty caption stands for the application title.
    const Case cases[] = {
        {platform::MB_OK | platform::MB_ICONEXCLAMATION, "", QMessageBox::Ok, QMessageBox::Warning,
         QMessageBox::Ok, platform::IDOK},
        {platform::MB_OK, "Error!", QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::NoButton,
         platform::IDOK},
        {platform::MB_OKCANCEL | platform::MB_ICONSTOP, "", QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Critical, QMessageBox::NoButton, platform::IDCANCEL},
        {platform::MB_YESNO | platform::MB_ICONQUESTION, "Ask", QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question, QMessageBox::No, platform::IDNO},
        {platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION, "",
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Information,
         QMessageBox::Yes, platform::IDYES},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ModalDriver driver;
        // Queued before ShowMessageBox, which returns only once this step has closed the box. The
        // captures by reference hold because the step runs inside the same loop pass.
        driver.Then([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), &owner);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            // The tags and the ampersand must arrive unchanged, neither rendered as markup nor
            // taken as a mnemonic.
            EXPECT_EQ(box->text(), "<b>x</b> & y");
            EXPECT_EQ(box->windowTitle(), *c.caption ? c.caption : "Velmora");
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->icon(), c.icon);
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(platform::ShowMessageBox("<b>x</b> & y", c.caption, c.flags, &owner), c.answer);
    }
    // InstallApplicationServices leaves a service that is already set in place, so this one is
    // removed before the next test.
    platform::SetMessageBoxService(nullptr);
}

TEST(MessageBoxService, WhereNobodyCanAnswerEachBoxIsOneLineOnStandardErrorWithItsDefault) {
    ui::SetApplicationTitle("Velmora");
    ui::InstallApplicationServices();
    // Set after the services are installed, so the property has to be consulted when a box is
    // asked for, not at installation.
    qApp->setProperty(platform::kUnattendedProperty, true);
    const QString program = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("velmora-host"));
    struct Case {
        unsigned flags;
        const char* caption;
        const char* text;
        int answer;
        const char* line;
    };
    // The answer is the first button of each set: IDOK for OK and Cancel, IDYES for Yes and No. In
    // the second case "\r\n" turns into one space, not two, and "\n" into another, which keeps the
    // message on one line. A caption equal to the program name is not repeated after the prefix.
    const Case cases[] = {
        {platform::MB_OK | platform::MB_ICONEXCLAMATION, "", "file is not a database",
         platform::IDOK, "velmora-host: Velmora: file is not a database\n"},
        {platform::MB_OKCANCEL, "Drop", "two\r\nlines\nhere", platform::IDOK,
         "velmora-host: Drop: two lines here\n"},
        {platform::MB_YESNO | platform::MB_ICONQUESTION, "Ask", "Sure?", platform::IDYES,
         "velmora-host: Ask: Sure?\n"},
        {platform::MB_YESNOCANCEL, "Ask", "Save?", platform::IDYES, "velmora-host: Ask: Save?\n"},
        {platform::MB_OK, "velmora-host", "named once", platform::IDOK,
         "velmora-host: named once\n"},
    };
    // No window may open: the driver fails the test for one it has no step for.
    ModalDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        // The answer is kept in a variable because GetCapturedStderr ends the capture and so has
        // to come after the box has written its line.
        const int answer = platform::ShowMessageBox(c.text, c.caption, c.flags);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(answer, c.answer);
    }
    qApp->setProperty(platform::kUnattendedProperty, false);
    QCoreApplication::setApplicationName(program);
    platform::SetMessageBoxService(nullptr);
}

TEST(MessageBoxService, InstallingKeepsAServiceATestPutInPlace) {
    // Constructed before the installation on purpose: the call below must find a service in place
    // and leave it there.
    RecordingMessageBox boxes;
    ui::InstallApplicationServices();
    EXPECT_EQ(platform::ShowMessageBox("kept", "", platform::MB_OK), platform::IDOK);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "kept");
}

TEST(OpenFileDialog, TestsAnswerItThroughTheHook) {
    ui::OpenFileOptions asked;
    // The hook copies what it was asked, so the options can be checked after the call. Returning
    // nullopt plays the user who cancels.
    ui::SetOpenFileHook([&](const ui::OpenFileOptions& options) -> std::optional<std::string> {
        asked = options;
        if (options.initialFileName == "cancel") return std::nullopt;
        return std::string("/pictures/anna.bmp");
    });
    ui::OpenFileOptions options;
    options.flags = 0;
    options.defaultExtension = "bmp";
    options.initialFileName = "*.bmp";
    options.filters = {{"Windows Bitmaps (*.bmp)", "*.bmp"}};
    EXPECT_EQ(ui::GetOpenFileName(options), std::optional<std::string>("/pictures/anna.bmp"));
    EXPECT_EQ(asked.defaultExtension, "bmp");
    EXPECT_EQ(asked.flags, 0u);
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].second, "*.bmp");
    options.initialFileName = "cancel";
    EXPECT_EQ(ui::GetOpenFileName(options), std::nullopt);
    // The hook refers to the local "asked", so it has to go before this function returns.
    ui::SetOpenFileHook(nullptr);
}

TEST(Beep, TheHookCountsBeepsAndWaitCursorRestores) {
    int beeps = 0;
    const ui::BeepHook previous = ui::SetBeepHook([&] { ++beeps; });
    ui::Beep();
    ui::Beep();
    EXPECT_EQ(beeps, 2);
    // The counting hook refers to the local "beeps"; the one that was there before takes its place
    // again.
    ui::SetBeepHook(previous);

    {
        // The inner block sets the cursor's lifetime: its destructor at the closing brace must
        // remove the override, which the check after the block relies on.
        ui::CWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
