// The windows of dialogs: a dialog's decorations (no minimise or maximise button) for modal
// dialogs, sheets and message boxes, the owner a nested one takes when its creator names none,
// and message boxes as wide as their caption.
#include "platform/messagebox/MessageBox.h"
#include "support/ModalDriver.h"
#include "ui/ApplicationServices.h"
#include "ui/CDialog.h"
#include "ui/CPropertyPage.h"
#include "ui/CPropertySheet.h"
#include "ui/Notifications.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using testing_support::ModalDriver;

// Opens sheets, a dialog and message boxes modally and inspects the Qt windows that appear: their
// type and title bar buttons, their owner, and a box's width against its caption. A modal call
// does not return until its window closes, so the steps are queued on a ModalDriver beforehand and
// each one ends by closing the window it was given. Both tests install the application services
// first and clear the message box service at the end.
constexpr std::array kControls{
    ui::ControlTemplate{1, ui::ControlKind::DefPushButton, "OK", 7, 7, 40, 14, ui::kTabStop},
};
constexpr ui::DialogTemplate kBox{700, "Box", 0, 0, 120, 40, "MS Sans Serif", 8, kControls};

class Page : public ui::CPropertyPage {
  public:
    Page() : CPropertyPage(kBox) {}
};

class Sheet : public ui::CPropertySheet {
  public:
    // The sheet is given a pointer to its own member, which is already constructed when this body
    // runs.
    explicit Sheet(const char* caption) : CPropertySheet(caption) { AddPage(&page); }
    Page page;
};

void ExpectDialogDecorations(QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags();
    // Masked and compared as a whole because Qt's window types share bits: Qt::Tool contains all
    // the bits of Qt::Dialog, so a plain bit test would accept it too.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

// Checks the ownership twice, between the widgets and between their native windows. The native
// window has to exist before its transient parent can be read, hence the assertion, which leaves
// just this function when it fails.
void ExpectOwnedBy(QWidget* window, QWidget* owner) {
    EXPECT_EQ(window->parentWidget(), owner);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), owner->windowHandle())
        << "the window manager keeps it above its owner";
}

TEST(DialogWindow, NestedSheetsDialogsAndBoxesHaveADialogsDecorationsAndTheirOwner) {
    ui::InstallApplicationServices();
    Sheet outer("Outer");
    Sheet inner("Inner");
    ui::CDialog dialog(kBox);
    ModalDriver driver;
    QWidget* outerWindow = nullptr;
    // The steps meet the windows in the order they open: outer sheet, inner sheet, dialog, message
    // box. The last three run while the first is still inside its nested calls.
    driver
        .Then([&](QWidget* window) {
            // Kept for the later steps, which compare their owner with it.
            outerWindow = window;
            ExpectDialogDecorations(window);
            EXPECT_EQ(window->parentWidget(), nullptr) << "no window to own the first";
            // Each of these three calls returns before the next begins, so every window opens with
            // the outer sheet as the one beneath it, not the window before it.
            inner.DoModal();
            dialog.DoModal();
            platform::ShowMessageBox("Saved.", "Note", platform::MB_OK);
            outer.EndDialog(ui::IDOK);
        })
        .Then([&](QWidget* window) {
            ExpectDialogDecorations(window);
            ExpectOwnedBy(window, outerWindow);
            inner.EndDialog(ui::IDOK);
        })
        .Then([&](QWidget* window) {
            ExpectDialogDecorations(window);
            ExpectOwnedBy(window, outerWindow);
            dialog.EndDialog(ui::IDOK);
        })
        .Then([&](QWidget* window) {
            ExpectDialogDecorations(window);
            ExpectOwnedBy(window, outerWindow);
            static_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
        });
    outer.DoModal();
    platform::SetMessageBoxService(nullptr);
}

TEST(DialogWindow, AMessageBoxIsAsWideAsItsCaptionNeedsUpToTheScreen) {
    ui::InstallApplicationServices();
    const std::string caption = "Mirabold Talvex Address Book: User Location Service";
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    ModalDriver driver;
    // With a caption 400 pixels wide and a font height of 16, the box must be at least 400 + 8 *
    // 16 = 528 pixels wide.
    driver.Then([&](QWidget* window) {
        // The whole title in a title bar's bold face, with room for its icon and buttons.
        EXPECT_GE(window->width(), metrics.horizontalAdvance(QString::fromStdString(caption)) +
                                       8 * metrics.height());
        static_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
    });
    platform::ShowMessageBox("User Added!", caption, platform::MB_OK);

    // A caption wider than the screen makes the box as wide as the screen, no wider.
    const std::string endless(400, 'W');
    driver.Then([&](QWidget* window) {
        const int screen = window->screen()->availableGeometry().width();
        // Makes sure the caption really is too wide for this screen; otherwise the width check
        // below would not be testing the limit.
        ASSERT_GT(metrics.horizontalAdvance(QString::fromStdString(endless)), screen);
        EXPECT_EQ(window->width(), screen);
        static_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
    });
    platform::ShowMessageBox("User Added!", endless, platform::MB_OK);
    platform::SetMessageBoxService(nullptr);
}

}  // namespace
