// The initial focus: a dialog and each page of a sheet, when shown, put the focus on their first
// tab stop, unless their set-up placed it and answered false.
#include "support/ModalDriver.h"
#include "ui/CDialog.h"
#include "ui/CPropertyPage.h"
#include "ui/CPropertySheet.h"
#include "ui/DialogFocus.h"
#include "ui/Notifications.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

using testing_support::Child;
using testing_support::ModalDriver;

// A label, a disabled tab stop, a button that Tab skips, then the first real tab stop.
constexpr std::array kFormControls{
    ui::ControlTemplate{-1, ui::ControlKind::Static, "&Name:", 7, 7, 40, 8},
    ui::ControlTemplate{1001, ui::ControlKind::Edit, "", 7, 17, 100, 14, ui::kTabStop},
    ui::ControlTemplate{1002, ui::ControlKind::PushButton, "&Help", 7, 35, 40, 14},
    ui::ControlTemplate{1003, ui::ControlKind::Edit, "", 7, 55, 100, 14, ui::kTabStop},
    ui::ControlTemplate{1004, ui::ControlKind::PushButton, "&Go", 7, 75, 40, 14, ui::kTabStop},
};
constexpr ui::DialogTemplate kForm{600, "Form", 0, 0, 150, 100, "MS Sans Serif", 8, kFormControls};

// Controls the form's set-up may disable or give the focus to.
struct FormSetUp {
    bool disableFirst = true;
    int focusId = 0;  // 0: leave the focus to the framework
    void Apply(ui::CDialog& dialog) const {
        dialog.GetDlgItem(1001)->setEnabled(!disableFirst);
        if (focusId != 0) dialog.GetDlgItem(focusId)->setFocus();
    }
};

class FormDialog : public ui::CDialog {
  public:
    FormDialog() : CDialog(kForm) {}
    FormSetUp setUp;

  protected:
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        setUp.Apply(*this);
        return setUp.focusId == 0;
    }
};

class FormPage : public ui::CPropertyPage {
  public:
    FormPage() : CPropertyPage(kForm) {}
    FormSetUp setUp;

  protected:
    bool OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        setUp.Apply(*this);
        return setUp.focusId == 0;
    }
};

QWidget* FocusIn(QWidget* window) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return QApplication::focusWidget();
}

TEST(DialogFocus, FirstTabStopSkipsLabelsDisabledControlsAndControlsTabSkips) {
    FormDialog dialog;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(ui::FirstTabStop(window), dialog.GetDlgItem(1003));
        EXPECT_EQ(FocusIn(window), dialog.GetDlgItem(1003));
        dialog.EndDialog(ui::IDCANCEL);
    });
    dialog.DoModal();
}

TEST(DialogFocus, ADialogsSetUpThatPlacesTheFocusAndAnswersFalseKeepsIt) {
    FormDialog dialog;
    dialog.setUp.focusId = 1004;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(FocusIn(window), dialog.GetDlgItem(1004));
        dialog.EndDialog(ui::IDCANCEL);
    });
    dialog.DoModal();
}

class TwoPageSheet : public ui::CPropertySheet {
  public:
    TwoPageSheet() : CPropertySheet("Sheet") {
        AddPage(&first);
        AddPage(&second);
    }
    FormPage first;
    FormPage second;
};

TEST(DialogFocus, EachPageShownGetsTheFocusOnItsFirstTabStopNotTheTabs) {
    TwoPageSheet sheet;
    sheet.second.setUp.disableFirst = false;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(FocusIn(window), sheet.first.GetDlgItem(1003)) << "the sheet opens ready to type";
        auto* tabs = Child<QTabWidget>(window, "sheetTabs");
        // A click on a tab shows the page with its first tab stop focused.
        const QRect secondTab = tabs->tabBar()->tabRect(1);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, secondTab.center());
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), sheet.second.GetDlgItem(1001));
        // Coming back to a page made before focuses it again.
        sheet.second.GetDlgItem(1004)->setFocus();
        sheet.SetActivePage(0);
        EXPECT_EQ(QApplication::focusWidget(), sheet.first.GetDlgItem(1003));
        // Going through the tabs with the keyboard leaves the focus on them.
        tabs->tabBar()->setFocus();
        QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), tabs->tabBar());
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
}

TEST(DialogFocus, APageWhoseSetUpPlacesTheFocusKeepsItWhenTheSheetOpens) {
    TwoPageSheet sheet;
    sheet.first.setUp.focusId = 1004;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(FocusIn(window), sheet.first.GetDlgItem(1004));
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
    // The next open runs the set-up again, with the framework's focus this time.
    sheet.first.setUp.focusId = 0;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(FocusIn(window), sheet.first.GetDlgItem(1003));
        sheet.EndDialog(ui::IDCANCEL);
    });
    sheet.DoModal();
}

}  // namespace
