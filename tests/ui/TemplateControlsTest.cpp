// Templates turned into widgets inside a real modal dialog: pixel places from the font's base
// units, names, accessible names, tab order, mnemonics, plain-text labels and the commands
// the controls send.
#include "support/ModalDriver.h"
#include "ui/CDataExchange.h"
#include "ui/CDialog.h"
#include "ui/CWnd.h"
#include "ui/DialogUnits.h"
#include "ui/Notifications.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using testing_support::Child;
using testing_support::ModalDriver;
using testing_support::TypeText;

// Runs dialogs built from this one table and checks the resulting widgets from inside the modal
// loop. Each test wraps the table in a DialogTemplate, hands it to a Probe, queues a step on a
// ModalDriver and then calls DoModal, which blocks until the step has ended the dialog. Probe
// notes the commands that controls send on their way to CDialog. The tests depend on both the ids
// and the order of the entries: order decides the names of unnumbered controls, the label that
// belongs to a field, the tab sequence and the radio groups.
constexpr std::array kControls{
    ui::ControlTemplate{-1, ui::ControlKind::Static, "&Name:", 7, 7, 22, 8},
    ui::ControlTemplate{1031, ui::ControlKind::Edit, "", 7, 17, 145, 14,
                        ui::kAutoHScroll | ui::kTabStop},
    ui::ControlTemplate{-1, ui::ControlKind::Static, "&Uls Servers:", 39, 36, 40, 10},
    ui::ControlTemplate{218, ui::ControlKind::ComboBox, "", 91, 34, 100, 46,
                        ui::kDropDownList | ui::kSort | ui::kTabStop},
    ui::ControlTemplate{1015, ui::ControlKind::PushButton, "&Add", 18, 60, 38, 14, ui::kTabStop},
    ui::ControlTemplate{1050, ui::ControlKind::CheckBox, "Send &video", 70, 60, 60, 10},
    ui::ControlTemplate{-1, ui::ControlKind::GroupBox, "User Summary", 150, 60, 60, 40},
    ui::ControlTemplate{-1, ui::ControlKind::Static, "Fish && Chips", 152, 70, 50, 8},
    ui::ControlTemplate{1021, ui::ControlKind::Static, "Static", 152, 80, 50, 8},
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 6, 80, 120, 40,
                        ui::kSort | ui::kNotify | ui::kVScroll | ui::kTabStop},
    ui::ControlTemplate{1, ui::ControlKind::DefPushButton, "OK", 221, 7, 32, 14, ui::kTabStop},
    // Two groups of radio buttons; Tab reaches the first of each.
    ui::ControlTemplate{1060, ui::ControlKind::RadioButton, "&TCP/IP", 221, 30, 40, 10,
                        ui::kGroup | ui::kTabStop},
    ui::ControlTemplate{1061, ui::ControlKind::RadioButton, "&Modem", 221, 42, 40, 10},
    ui::ControlTemplate{1062, ui::ControlKind::RadioButton, "&Low", 221, 60, 40, 10,
                        ui::kGroup | ui::kTabStop},
    ui::ControlTemplate{1063, ui::ControlKind::RadioButton, "&High", 221, 72, 40, 10},
};

// Notes each command before passing it to CDialog, whose own handling and return value stay in
// force. The step lambdas read the list while the dialog is still open.
class Probe : public ui::CDialog {
  public:
    explicit Probe(const ui::DialogTemplate& t) : CDialog(t) {}
    // Pairs of control id and notification code in order of arrival. The list grows for the whole
    // life of the Probe unless a test clears it.
    std::vector<std::pair<int, int>> commands;

  protected:
    bool OnCommand(int id, int code) override {
        commands.emplace_back(id, code);
        return CDialog::OnCommand(id, code);
    }
};

// Rounds to the nearest pixel, halves upwards, by adding half the divisor first: 22 units with
// base 7 and divisor 4 give (154 + 2) / 4 = 39 for an exact 38.5. This holds for values from zero
// up, as in the table, since integer division truncates towards zero. The product is formed in
// long long so that it can't overflow an int.
int Scaled(int units, int base, int divisor) {
    return static_cast<int>((static_cast<long long>(units) * base + divisor / 2) / divisor);
}

// The desktop's dialog font stands for the classic 8 points; other sizes scale it. The base
// units are the rounded average width of the 52 letters and the font's height.
TEST(TemplateControls, PlacesControlsByTheBaseUnitsOfTheDesktopsDialogFont) {
    const QFont desktop = QApplication::font();
    // Size 8 must give the desktop font's own size, and size 14 gives 1.75 times that, so a
    // missing scale factor shows up in the second pass.
    for (const int points : {8, 14}) {
        SCOPED_TRACE(points);
        const ui::DialogTemplate dialog{900, "Probe",         0,      0,        260,
                                        130, "MS Sans Serif", points, kControls};
        const QFont font = ui::DialogFont(dialog.fontName, points);
        EXPECT_EQ(font.family(), desktop.family());
        EXPECT_DOUBLE_EQ(font.pointSizeF(), desktop.pointSizeF() * points / 8);
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // Rounds letters / 52 in two integer steps. A total width of 390 pixels averages 7.5: 390
        // / 26 = 15, then (15 + 1) / 2 = 8. A total of 364 gives 14 and then 7.
        const int bx = (letters / 26 + 1) / 2;
        const int by = metrics.height();
        EXPECT_EQ(ui::DialogBaseUnits(font), QSize(bx, by));
        Probe probe(dialog);
        ModalDriver driver;
        driver.Then([&](QWidget* window) {
            // Horizontal units are quarters of the base width and vertical ones eighths of the
            // base height. With a base of 7 by 16, 260 by 130 units become 455 by 260 pixels.
            EXPECT_EQ(window->size(), QSize(Scaled(260, bx, 4), Scaled(130, by, 8)));
            for (const ui::ControlTemplate& c : kControls) {
                // Several controls share the id -1, so an id lookup can't tell them apart.
                if (c.id < 0) continue;
                QWidget* control = probe.GetDlgItem(c.id);
                ASSERT_NE(control, nullptr) << c.id;
                EXPECT_EQ(control->objectName(), QString("ctl%1").arg(c.id));
                const QRect placed(Scaled(c.x, bx, 4), Scaled(c.y, by, 8), Scaled(c.cx, bx, 4),
                                   Scaled(c.cy, by, 8));
                EXPECT_EQ(control->x(), placed.x()) << c.id;
                EXPECT_EQ(control->width(), placed.width()) << c.id;
                const int room = ui::AccentRoom(font);
                // The horizontal place is the same rule for each kind; only the vertical one
                // differs, because some widgets need more or less height than the template grants.
                switch (c.kind) {
                    case ui::ControlKind::ComboBox:  // a closed combo is one line high
                        EXPECT_EQ(control->y(), placed.y()) << c.id;
                        break;
                    case ui::ControlKind::Static:
                        // The text where the template puts it, the marks over it above.
                        EXPECT_EQ(control->y(), placed.y() - room) << c.id;
                        // The widget starts higher by the accent room, but its contents and bottom
                        // edge stay put, so it is taller by that room. With a base height of 16
                        // and a room of 3, control 1021 would span 157 to 175 while its contents
                        // start at 160.
                        EXPECT_EQ(control->contentsRect().top() + control->y(), placed.y()) << c.id;
                        EXPECT_EQ(control->geometry().bottom(), placed.bottom()) << c.id;
                        break;
                    case ui::ControlKind::Edit: {
                        // As high as the template or as its text and marks need, centred.
                        EXPECT_GE(control->height(), placed.height()) << c.id;
                        // One pixel of tolerance, since an odd difference in height can't be split
                        // evenly above and below.
                        EXPECT_LE(qAbs(control->geometry().center().y() - placed.center().y()), 1)
                            << c.id;
                        break;
                    }
                    default:
                        EXPECT_EQ(control->geometry(), placed) << c.id;
                        break;
                }
            }
            // Ends the modal loop; without it the DoModal call below would not return.
            probe.EndDialog(ui::IDCANCEL);
        });
        probe.DoModal();
    }
}

TEST(TemplateControls, NamesLabelsAccessibleNamesTabOrderAndMnemonics) {
    const ui::DialogTemplate dialog{901, "Probe", 0, 0, 260, 130, "MS Sans Serif", 8, kControls};
    Probe probe(dialog);
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        // Unnumbered controls are named by kind and place in the template.
        auto* nameLabel = Child<QLabel>(window, "label0");
        auto* serverLabel = Child<QLabel>(window, "label2");
        ASSERT_TRUE(nameLabel && serverLabel);
        // The number is the zero-based index among all entries, not among those of one kind: the
        // only group box is the seventh entry, hence "group6".
        EXPECT_EQ(Child<QGroupBox>(window, "group6")->title(), "User Summary");
        EXPECT_EQ(Child<QLabel>(window, "label7")->text(), "Fish & Chips");

        struct Named {
            const char* object;
            const char* accessible;
        };
        // A field without text of its own takes the name of the static before it, with the
        // mnemonic mark removed; that is why list box 1046 is called "Static". Buttons and the
        // check box use their own text.
        for (const Named& n :
             {Named{"ctl1031", "Name:"}, Named{"ctl218", "Uls Servers:"}, Named{"ctl1015", "Add"},
              Named{"ctl1050", "Send video"}, Named{"ctl1046", "Static"}, Named{"ctl1", "OK"}}) {
            EXPECT_EQ(Child(window, n.object)->accessibleName(), n.accessible) << n.object;
        }

        EXPECT_EQ(nameLabel->buddy(), probe.GetDlgItem(1031));
        EXPECT_EQ(serverLabel->buddy(), probe.GetDlgItem(218));

        // The focus chain also holds widgets that Tab skips, so those are filtered out. The walk
        // starts at the first tab stop and ends on coming back to it, or at 20 names if the chain
        // is longer than expected.
        std::vector<QString> order;
        QWidget* w = probe.GetDlgItem(1031);
        do {
            if (w->focusPolicy() & Qt::TabFocus) order.push_back(w->objectName());
            w = w->nextInFocusChain();
        } while (w != probe.GetDlgItem(1031) && order.size() < 20);
        // The check box is no tab stop: a click focuses it, Tab passes it by.
        EXPECT_EQ(order, (std::vector<QString>{"ctl1031", "ctl218", "ctl1015", "ctl1046", "ctl1",
                                               "ctl1060", "ctl1062"}));
        EXPECT_EQ(probe.GetDlgItem(1050)->focusPolicy(), Qt::ClickFocus);

        // Each group start begins a new set of radio buttons, one checked per set.
        const auto radio = [&](int id) {
            return qobject_cast<QRadioButton*>(probe.GetDlgItem(id));
        };
        // 1061 clears 1060 within the first set. 1063 belongs to the second set, so 1061 has to
        // survive that click.
        for (const int id : {1060, 1061, 1063}) radio(id)->click();
        EXPECT_FALSE(radio(1060)->isChecked());
        EXPECT_TRUE(radio(1061)->isChecked()) << "a pick in the other group leaves this one";
        EXPECT_TRUE(radio(1063)->isChecked());
        radio(1062)->click();
        EXPECT_FALSE(radio(1063)->isChecked());
        EXPECT_TRUE(radio(1061)->isChecked());

        // Mnemonics: Alt+U reaches the combo box through its label, Alt+A presses Add.
        window->activateWindow();
        // Shortcuts and focusWidget depend on the window being active, and activation may arrive
        // later than the request.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_U, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), probe.GetDlgItem(218));
        // Drops what the earlier clicks sent, so that the comparison below sees the command from
        // Alt+A alone.
        probe.commands.clear();
        QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
        // The button animates its click before it sends the command.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !probe.commands.empty(); }));
        EXPECT_EQ(probe.commands, (std::vector<std::pair<int, int>>{{1015, ui::BN_CLICKED}}));
        probe.EndDialog(ui::IDCANCEL);
    });
    probe.DoModal();
}

TEST(TemplateControls, TextsFromOutsideShowAsPlainText) {
    const ui::DialogTemplate dialog{902, "Probe", 0, 0, 260, 130, "MS Sans Serif", 8, kControls};
    Probe probe(dialog);
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
        ui::CWnd summary;
        summary.Attach(probe.GetDlgItem(1021));
        // Unlike a template text, where "&&" stands for one ampersand, a text set at run time is
        // taken literally: "A&B" keeps its ampersand and tags stay visible characters.
        // GetWindowText must give back the same string.
        for (const char* text : {"<b>x</b>", "A&B", "<img src=x>"}) {
            summary.SetWindowText(text);
            auto* label = Child<QLabel>(window, "ctl1021");
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), text);
            EXPECT_EQ(summary.GetWindowText(), text);
        }
        probe.EndDialog(ui::IDCANCEL);
    });
    probe.DoModal();
}

TEST(TemplateControls, ControlsSendTheirCommandsAndOkAndCancelEndTheDialog) {
    const ui::DialogTemplate dialog{903, "Probe", 0, 0, 260, 130, "MS Sans Serif", 8, kControls};
    struct Case {
        const char* how;
        int result;
    };
    // Each way of closing gets a fresh Probe, so the command list starts empty and no earlier
    // result carries over.
    for (const Case& c : {Case{"ok", ui::IDOK}, Case{"enter", ui::IDOK},
                          Case{"escape", ui::IDCANCEL}, Case{"close", ui::IDCANCEL}}) {
        SCOPED_TRACE(c.how);
        Probe probe(dialog);
        ModalDriver driver;
        driver.Then([&](QWidget* window) {
            EXPECT_EQ(window->windowTitle(), "Probe");
            TypeText(window, "ctl1031", "ab");
            testing_support::Click(window, "ctl1050");
            testing_support::Click(window, "ctl1015");
            // Typing "ab" changes the edit twice, so EN_CHANGE comes once per character. The
            // comparison is exact, so moving the focus between controls must add nothing. It is
            // made before the dialog is ended, which keeps the closing command out of the list.
            EXPECT_EQ(probe.commands, (std::vector<std::pair<int, int>>{{1031, ui::EN_CHANGE},
                                                                        {1031, ui::EN_CHANGE},
                                                                        {1050, ui::BN_CLICKED},
                                                                        {1015, ui::BN_CLICKED}}));
            const std::string how = c.how;
            if (how == "ok") testing_support::Click(window, "ctl1");
            // Return and Escape go to the edit field, not the window, to show that a focused
            // control lets them through to the dialog.
            if (how == "enter") QTest::keyClick(probe.GetDlgItem(1031), Qt::Key_Return);
            if (how == "escape") QTest::keyClick(probe.GetDlgItem(1031), Qt::Key_Escape);
            if (how == "close") window->close();
        });
        EXPECT_EQ(probe.DoModal(), c.result);
        // The window is gone once DoModal has returned, so widgets may be reached through the
        // Probe only from within the step.
        EXPECT_EQ(probe.GetWindow(), nullptr);
    }
}

}  // namespace
