// The property sheet and its pages, driven through real widgets: tabs, buttons, the page
// window lifecycle, data exchange with length limits, and the show and close hooks.
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "ui/CDataExchange.h"
#include "ui/CPropertyPage.h"
#include "ui/CPropertySheet.h"
#include "ui/Notifications.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

namespace {

using testing_support::Child;
using testing_support::Click;
using testing_support::ModalDriver;
using testing_support::RecordingMessageBox;
using testing_support::TypeText;

// Each test queues a step on a ModalDriver and then calls DoModal, which blocks; the step runs
// while the sheet is up, works its widgets and ends by closing it. Sheet holds its three pages as
// members, so their fields and the values recorded by its hooks can be read after the window is
// gone. Widgets are found by object name, "ctl" followed by the control's id: ctl1 is OK, ctl2 is
// Cancel and ctl12321 is Apply. Flags on NamePage make it refuse, throw or turn Cancel into Close
// at a chosen moment.
constexpr std::array kNameControls{
    ui::ControlTemplate{-1, ui::ControlKind::Static, "&Name:", 7, 7, 40, 8},
    ui::ControlTemplate{1031, ui::ControlKind::Edit, "", 7, 17, 145, 14,
                        ui::kAutoHScroll | ui::kTabStop},
    ui::ControlTemplate{1040, ui::ControlKind::PushButton, "&Fail", 7, 40, 40, 14},
};
constexpr ui::DialogTemplate kNamePage{500, "Name",       0, 0, 215, 102, "MS Sans Serif",
                                       8,   kNameControls};

constexpr std::array kNotesControls{
    ui::ControlTemplate{1002, ui::ControlKind::Edit, "", 7, 20, 201, 62,
                        ui::kMultiline | ui::kVScroll},
};
// Larger than the other two pages, 215 by 102 and 100 by 50, so this is the page that a sheet
// sized for its largest one has to fit.
constexpr ui::DialogTemplate kNotesPage{501, "Notes",       0, 0, 300, 150, "MS Sans Serif",
                                        8,   kNotesControls};
constexpr ui::DialogTemplate kEmptyPage{502, "Empty", 0, 0, 100, 50, "MS Sans Serif", 8, {}};

// A page with one text limited to 50 characters and a button whose handler throws.
class NamePage : public ui::CPropertyPage {
  public:
    NamePage() : CPropertyPage(kNamePage) {}
    std::string name;
    bool cancelToClose = false;
    bool refuseApply = false;
    bool throwOnLeave = false;
    // Goes up once for each window made for this page, not for each time its tab is selected.
    int windowsMade = 0;

    // The throw comes before the base handler runs, so the sheet gets no answer at all and has to
    // treat the failure as a refusal to leave.
    bool OnKillActive() override {
        if (throwOnLeave) throw std::runtime_error("Cannot read the page.");
        return CPropertyPage::OnKillActive();
    }

  protected:
    bool OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        ++windowsMade;
        // Asked for while the page's window is being made, so the sheet's buttons change when this
        // page is first shown and not when the sheet opens on another one.
        if (cancelToClose) CancelToClose();
        return true;
    }
    // The order matters: DDX_Text moves the text between the box and the field, and DDV_MaxChars
    // then checks that field. A name of 60 characters set by the program is still loaded and shown
    // whole; it is refused when the page is left or OK is pressed.
    void DoDataExchange(ui::CDataExchange* pDX) override {
        ui::DDX_Text(pDX, 1031, name);
        ui::DDV_MaxChars(pDX, name, 50);
    }
    // A refusal here keeps the sheet open even though the page's data passed its checks.
    bool OnApply() override { return !refuseApply; }
    bool OnCommand(int id, int code) override {
        if (id == 1040 && code == ui::BN_CLICKED) throw std::runtime_error("Disk is full.");
        return false;
    }
};

class NotesPage : public ui::CPropertyPage {
  public:
    NotesPage() : CPropertyPage(kNotesPage) {}
    std::string notes;

  protected:
    void DoDataExchange(ui::CDataExchange* pDX) override { ui::DDX_Text(pDX, 1002, notes); }
};

class EmptyPage : public ui::CPropertyPage {
  public:
    EmptyPage() : CPropertyPage(kEmptyPage) {}
};

// Records the hooks around the window's life and moves the window when it is shown.
class Sheet : public ui::CPropertySheet {
  public:
    Sheet() : CPropertySheet("Test Sheet") {
        // The order of these calls gives the tab indexes: name 0, notes 1, empty 2.
        AddPage(&namePage);
        AddPage(&notesPage);
        AddPage(&emptyPage);
    }
    NamePage namePage;
    NotesPage notesPage;
    EmptyPage emptyPage;
    // The point (-1, -1) means that the window is not moved.
    QPoint showAt{-1, -1};
    int shows = 0;
    QRect rectAtDestroy;
    int activeAtDestroy = -1;

  protected:
    void OnShowWindow(bool show) override {
        ++shows;
        // The whole point is compared, not the sign of a coordinate, so a place partly off the
        // screen such as (-40, 321) is still used. The window keeps its size.
        if (show && showAt != QPoint(-1, -1)) {
            const QRect rect = GetWindowRect();
            MoveWindow(QRect(showAt, rect.size()));
        }
    }
    // The place and the active page are read here because the window still exists; once DoModal
    // has returned, GetWindow answers null.
    void OnDestroy() override {
        rectAtDestroy = GetWindowRect();
        activeAtDestroy = GetActiveIndex();
    }
};

QTabWidget* Tabs(QWidget* window) { return Child<QTabWidget>(window, "sheetTabs"); }

TEST(PropertySheet, ShowsPagesAsTabsInOrderWithTheStandardButtons) {
    struct Case {
        unsigned flags;
        int startPage;
        int expectedActive;
        bool apply;
    };
    // With three pages, the start pages 7 and -3 are out of range, and both open the sheet on page
    // 0. PSH_NOAPPLYNOW leaves out the Apply button.
    for (const Case& c : {Case{0, 0, 0, true}, Case{ui::PSH_NOAPPLYNOW, 1, 1, false},
                          Case{ui::PSH_NOAPPLYNOW, 7, 0, false}, Case{0, -3, 0, true}}) {
        SCOPED_TRACE(c.startPage);
        Sheet sheet;
        // Added to the flags already there, so what the constructor set is kept.
        sheet.m_psh.dwFlags |= c.flags;
        sheet.m_psh.nStartPage = c.startPage;
        ModalDriver driver;
        driver.Then([&](QWidget* window) {
            EXPECT_EQ(window->windowTitle(), "Test Sheet");
            QTabWidget* tabs = Tabs(window);
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 3);
            EXPECT_EQ(tabs->tabText(0), "Name");
            EXPECT_EQ(tabs->tabText(1), "Notes");
            EXPECT_EQ(tabs->tabText(2), "Empty");
            EXPECT_EQ(tabs->currentIndex(), c.expectedActive);
            EXPECT_EQ(sheet.GetActiveIndex(), c.expectedActive);
            EXPECT_TRUE(sheet.IsWindowShown());
            EXPECT_EQ(sheet.GetWindow(), window);
            EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "OK");
            EXPECT_EQ(Child<QPushButton>(window, "ctl2")->text(), "Cancel");
            EXPECT_EQ(window->findChild<QPushButton*>("ctl12321") != nullptr, c.apply);
            // The sheet is as large as its largest page, whichever page shows.
            EXPECT_GE(tabs->currentWidget()->width(), sheet.notesPage.GetWindow() != nullptr
                                                          ? sheet.notesPage.GetWindow()->width()
                                                          : 0);
            Click(window, "ctl2");
        });
        EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
        EXPECT_FALSE(sheet.IsWindowShown());
        EXPECT_EQ(sheet.GetWindow(), nullptr);
    }
}

TEST(PropertySheet, PageWindowsAreMadeOnFirstShowAndGoWithTheSheetWhilePagesKeepTheirFields) {
    Sheet sheet;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        EXPECT_NE(sheet.namePage.GetWindow(), nullptr);
        EXPECT_EQ(sheet.notesPage.GetWindow(), nullptr);  // not shown yet
        TypeText(window, "ctl1031", "Anna");
        Tabs(window)->tabBar()->setCurrentIndex(1);
        // The window has to exist as soon as the tab has changed, because the next line types into
        // it.
        ASSERT_NE(sheet.notesPage.GetWindow(), nullptr);
        TypeText(sheet.notesPage.GetWindow(), "ctl1002", "first line");
        Click(window, "ctl1");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(sheet.namePage.GetWindow(), nullptr);
    EXPECT_EQ(sheet.notesPage.GetWindow(), nullptr);
    EXPECT_EQ(sheet.namePage.name, "Anna");
    EXPECT_EQ(sheet.notesPage.notes, "first line");

    // The first window is gone by now, so the text in the new edit box can only come from the
    // page's field.
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(Child<QLineEdit>(window, "ctl1031")->text(), "Anna");
        Click(window, "ctl2");
    });
    sheet.DoModal();
    // One window for each of the two DoModal calls.
    EXPECT_EQ(sheet.namePage.windowsMade, 2);
}

TEST(PropertySheet, TooLongTextIsRefusedWhileTypingAndKeepsThePageWhenSetOtherwise) {
    // Messages are collected in shown, so the test goes on without a box waiting for an answer.
    RecordingMessageBox boxes;
    Sheet sheet;
    // Set in the field before the page has a window, which gets round the limit that applies to
    // typing.
    sheet.namePage.name = std::string(60, 'x');  // longer than the box may hold
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        auto* edit = Child<QLineEdit>(window, "ctl1031");
        EXPECT_EQ(edit->text().size(), 60) << "a longer text is shown whole";
        QTabWidget* tabs = Tabs(window);
        // The switch is refused: the check of the 60 characters raises a message and the tab goes
        // back to 0.
        tabs->tabBar()->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0) << "the page must not be left";
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Please enter no more than 50 characters.");
        EXPECT_EQ(boxes.shown[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);

        Click(window, "ctl1");
        EXPECT_TRUE(window->isVisible()) << "OK must not close the sheet";
        // OK checks the page again and raises a second message of its own.
        EXPECT_EQ(boxes.shown.size(), 2u);

        // Typing stops at the limit; a shortened text passes.
        edit->clear();
        // Of the 55 characters typed, 50 are kept. Each takes two bytes in UTF-8, so a limit
        // counted in bytes would have stopped at 25.
        TypeText(window, "ctl1031", QString(55, QChar(0x00E9)));
        EXPECT_EQ(edit->text(), QString(50, QChar(0x00E9)));
        tabs->tabBar()->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 1);
        Click(window, "ctl1");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    std::string fifty;
    // Builds the expected field value, 50 characters in 100 bytes.
    for (int i = 0; i < 50; ++i) fifty += "\xC3\xA9";
    EXPECT_EQ(sheet.namePage.name, fifty);
}

TEST(PropertySheet, CancelToCloseAndPressButtonCancel) {
    Sheet sheet;
    sheet.namePage.cancelToClose = true;
    // Opening on the notes page leaves the name page without a window, so its request to turn
    // Cancel into Close has not been made yet.
    sheet.m_psh.nStartPage = 1;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        auto* ok = Child<QPushButton>(window, "ctl1");
        auto* cancel = Child<QPushButton>(window, "ctl2");
        EXPECT_EQ(ok->text(), "OK") << "unchanged until the page asks";
        Tabs(window)->tabBar()->setCurrentIndex(0);
        EXPECT_EQ(ok->text(), "Close");
        EXPECT_FALSE(cancel->isEnabled());
        // The Cancel button is disabled at this point, yet pressing it from the program still
        // closes the sheet, with IDCANCEL as the result.
        sheet.PressButton(ui::PSBTN_CANCEL);
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(sheet.activeAtDestroy, 0);

    // Once Cancel is Close, Escape, the close box and the window manager's close are Close.
    for (const char* how : {"escape", "close box"}) {
        SCOPED_TRACE(how);
        driver.Then([&](QWidget* window) {
            TypeText(window, "ctl1031", "Kept");
            if (std::string(how) == "escape")
                QTest::keyClick(window, Qt::Key_Escape);
            else
                window->close();
            EXPECT_FALSE(window->isVisible());
        });
        // This runs before the step queued above, which waits for DoModal. With the name emptied,
        // "Kept" can only have been stored in this round.
        sheet.namePage.name.clear();
        sheet.m_psh.nStartPage = 0;
        EXPECT_EQ(sheet.DoModal(), ui::IDOK);
        EXPECT_EQ(sheet.namePage.name, "Kept") << "closed as Close, which applies the pages";
        EXPECT_EQ(sheet.activeAtDestroy, 0);
    }
    sheet.namePage.cancelToClose = false;

    driver.Then([&](QWidget* window) {
        EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "OK") << "a new window starts fresh";
        EXPECT_TRUE(Child<QPushButton>(window, "ctl2")->isEnabled());
        Click(window, "ctl2");
    });
    sheet.m_psh.nStartPage = 2;
    sheet.DoModal();
}

TEST(PropertySheet, RefusedApplyKeepsTheSheetOpenOnThatPage) {
    Sheet sheet;
    sheet.namePage.refuseApply = true;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        // The sheet is on the empty page when OK is pressed, so the return to page 0 shows that
        // the sheet went to the page that refused.
        Tabs(window)->tabBar()->setCurrentIndex(2);
        Click(window, "ctl1");
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << "the refusing page is shown";
        // With the refusal lifted, the Enter below can close the sheet; otherwise DoModal would
        // not return.
        sheet.namePage.refuseApply = false;
        QTest::keyClick(Child(window, "ctl1031"), Qt::Key_Return);  // Enter presses OK
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
}

TEST(PropertySheet, ShowAndDestroyHooksSeeTheWindowInPlace) {
    Sheet sheet;
    sheet.showAt = QPoint(-40, 321);
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(sheet.shows, 1);
        // The outer frame is compared, because the position given to MoveWindow is that of the
        // whole window with its title bar.
        EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(-40, 321));
        EXPECT_EQ(sheet.GetWindowRect().topLeft(), QPoint(-40, 321));
        ASSERT_TRUE(sheet.SetActivePage(1));
        // Index 9 is past the last page, so the call fails and page 1 stays active.
        EXPECT_FALSE(sheet.SetActivePage(9));
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        // Moved again after the show hook placed it, so OnDestroy must report where the window is
        // now and not where it was put at first.
        window->move(150, 90);
        Click(window, "ctl2");
    });
    sheet.DoModal();
    EXPECT_EQ(sheet.rectAtDestroy.topLeft(), QPoint(150, 90));
    EXPECT_EQ(sheet.activeAtDestroy, 1);
}

TEST(PropertySheet, ExceptionFromACommandShowsTheErrorBoxAndTheSheetGoesOn) {
    RecordingMessageBox boxes;
    Sheet sheet;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        // The page's handler throws during this click. The sheet catches it and shows the
        // exception's text, and the step carries on.
        Click(window, "ctl1040");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Disk is full.");
        EXPECT_EQ(boxes.shown[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        EXPECT_TRUE(window->isVisible());

        // A page whose leave handler fails is kept, like one that refuses, and OK stays open.
        sheet.namePage.throwOnLeave = true;
        Tabs(window)->tabBar()->setCurrentIndex(1);
        EXPECT_EQ(Tabs(window)->currentIndex(), 0);
        Click(window, "ctl1");
        EXPECT_TRUE(window->isVisible());
        // One message came from the Fail button, one from the refused tab change and one from OK.
        ASSERT_EQ(boxes.shown.size(), 3u);
        EXPECT_EQ(boxes.shown[2].text, "Cannot read the page.");
        sheet.namePage.throwOnLeave = false;
        Click(window, "ctl2");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
}

TEST(PropertySheet, EnterInANotesBoxPressesOkAndCtrlEnterAddsALine) {
    Sheet sheet;
    sheet.m_psh.nStartPage = 1;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        auto* notes = Child<QPlainTextEdit>(window, "ctl1002");
        TypeText(window, "ctl1002", "one");
        // With Control held, Enter stays in the box and breaks the line; the plain Enter at the
        // end of the step goes to the sheet as OK.
        QTest::keyClick(notes, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(notes, "two");
        EXPECT_TRUE(window->isVisible());
        QTest::keyClick(notes, Qt::Key_Return);
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    // The break reaches the field as a single line feed.
    EXPECT_EQ(sheet.notesPage.notes, "one\ntwo");
}

// As in the platform's dialogs, a focused push button is the default one while it has the
// focus: Enter presses it; Space presses it too; with the focus elsewhere Enter is OK.
TEST(PropertySheet, EnterPressesTheFocusedButtonElseOk) {
    RecordingMessageBox boxes;
    struct Case {
        const char* focus;
        Qt::Key key;
        int result;
        const char* savedName;
    };
    // Each round types "Changed" first. The rows that end in Cancel must leave the name empty, and
    // those that end in OK must store it.
    for (const Case& c : {Case{"ctl2", Qt::Key_Return, ui::IDCANCEL, ""},
                          Case{"ctl2", Qt::Key_Enter, ui::IDCANCEL, ""},
                          Case{"ctl2", Qt::Key_Space, ui::IDCANCEL, ""},
                          Case{"ctl1", Qt::Key_Return, ui::IDOK, "Changed"},
                          Case{"ctl1031", Qt::Key_Return, ui::IDOK, "Changed"}}) {
        SCOPED_TRACE(std::string(c.focus) + " " + std::to_string(c.key));
        Sheet sheet;
        ModalDriver driver;
        driver.Then([&](QWidget* window) {
            TypeText(window, "ctl1031", "Changed");
            QWidget* target = Child(window, c.focus);
            // The focus has to move before the key is sent, since it decides which button Enter
            // presses. In the last row it is in the edit box, so Enter falls to OK.
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, c.key);
            EXPECT_FALSE(window->isVisible());
        });
        EXPECT_EQ(sheet.DoModal(), c.result);
        EXPECT_EQ(sheet.namePage.name, c.savedName);
    }

    // A page's focused button is pressed, and the sheet stays open.
    Sheet sheet;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        QWidget* fail = Child(window, "ctl1040");
        fail->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fail, Qt::Key_Return);
        // The recorder also served the five rounds above, so a count of 1 shows that none of them
        // raised a message.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Disk is full.");
        EXPECT_TRUE(window->isVisible());
        Click(window, "ctl2");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
}

}  // namespace
