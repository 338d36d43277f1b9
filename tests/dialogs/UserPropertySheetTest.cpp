// The User Information sheet and its General and Notes pages on real widgets: the address
// classification, the name copies, the 50-character limits, the blank-field messages, the
// notes' keys, Select... with the open-file dialog, and the preview.
#include "FocusChain.h"
#include "dialogs/CUserPropertySheet.h"
#include "dialogs/PictureLoader.h"
#include "platform/text/Utf8.h"
#include "store/ConnectType.h"
#include "support/ModalDriver.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"
#include "ui/CDataExchange.h"
#include "ui/Notifications.h"
#include "ui/OpenFileDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::Child;
using testing_support::Click;
using testing_support::ModalDriver;
using testing_support::PressKey;
using testing_support::RecordingMessageBox;
using testing_support::TypeText;

// An address is tested against two sets of characters in turn. If all its characters belong to
// telephone numbers it is "Modem"; if not, but all belong to network addresses, it is "TCP/IP";
// otherwise the type is empty.
TEST(AddressClassificationTest, TelephoneNumbersNetworkAddressesAndTheRest) {
    struct Case {
        const char* address;
        const char* type;
    };
    // The order and the limits of the two sets show in the rows. "1-800-dial" fails the first set
    // by its letters and the second by its hyphen, so it has no type. The empty address has no
    // character that could fail, so the first test accepts it as "Modem".
    const Case cases[] = {
        {"555-123", "Modem"},   {"(555) 123 45", "Modem"},
        {"123", "Modem"},  // digits only: the first test wins
        {"", "Modem"},          {"9,1-800 & (0)", "Modem"},
        {"10.0.0.1", "TCP/IP"}, {"Joe.Smith@Example.COM", "TCP/IP"},
        {"host", "TCP/IP"},     {"host_name", ""},
        {"1-800-dial", ""},     {"a b", ""},
        {"c:/pictures", ""},    {"müller@example.com", ""},  // any non-ASCII byte fails both sets
        {"５５５", ""},  // full-width digits are not digits here
        {"5\t5", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyConnectType(c.address), c.type) << c.address;
    }
    // An imported entry without an address has no connection type.
    EXPECT_EQ(ConnectTypeOfAddress(""), "");
    // The two functions part on the empty address, which ClassifyConnectType calls "Modem"; this
    // one agrees with it.
    EXPECT_EQ(ConnectTypeOfAddress("555-123"), "Modem");
}

class UserPropertySheetTest : public ::testing::Test {
  protected:
    // A control's object name is "ctl" followed by its id, so id 1031 is found as "ctl1031".
    QLineEdit* Edit(QWidget* window, int id) {
        return Child<QLineEdit>(window, QStringLiteral("ctl%1").arg(id));
    }
    QTabWidget* Tabs(QWidget* window) { return Child<QTabWidget>(window, "sheetTabs"); }
    // The window of the page on a tab; both pages have a control 1031.
    QWidget* PageWindow(QWidget* window, int tab) {
        // The tab holds a container whose direct child is the page's window. The empty name
        // matches any child, and the search stops at the first level so that it can't return a
        // control inside the page.
        return Tabs(window)->widget(tab)->findChild<QWidget*>(QString(),
                                                              Qt::FindDirectChildrenOnly);
    }

    // Records the text, caption, flags and owner of the message boxes, so a refused OK returns to
    // the step instead of waiting for an answer.
    RecordingMessageBox boxes;
    ModalDriver driver;
};

TEST_F(UserPropertySheetTest, ShowsGeneralAndNotesWithoutApplyAndTheGivenValues) {
    CUserPropertySheet sheet;
    sheet.SetName("Zed");
    sheet.SetAddress("10.0.0.9");
    sheet.SetConnectType("Modem");
    // A single space is how a blank picture is stored. The box shows it as it is, and the preview
    // falls back to the default picture.
    sheet.SetPicture(" ");
    sheet.SetNotes("first line");
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "User Information");
        ASSERT_EQ(Tabs(window)->count(), 2);
        EXPECT_EQ(Tabs(window)->tabText(0), "General");
        EXPECT_EQ(Tabs(window)->tabText(1), "Notes");
        EXPECT_EQ(window->findChild<QPushButton*>("ctl12321"), nullptr);
        EXPECT_EQ(Child<QPushButton>(window, "ctl1")->text(), "OK");
        EXPECT_EQ(Edit(window, 1031)->text(), "Zed");
        EXPECT_EQ(Edit(window, 1032)->text(), "10.0.0.9");
        EXPECT_EQ(Edit(window, 1033)->text(), " ");
        EXPECT_FALSE(Edit(window, 1033)->isEnabled());
        // Compared as images because QImage compares the pixels.
        EXPECT_EQ(Child<QLabel>(window, "ctl1049")->pixmap().toImage(),
                  PictureLoader::DefaultPicture().toImage());
        Tabs(window)->setCurrentIndex(1);
        // Both pages use id 1031, and the type tells them apart: the QLabel is the heading on
        // Notes, the QLineEdit the name box on General.
        EXPECT_EQ(Child<QLabel>(window, "ctl1031")->text(), "Zed");
        EXPECT_EQ(Child<QPlainTextEdit>(window, "ctl1002")->toPlainText(), "first line");
        Click(window, "ctl1");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    // Filling and opening the sheet classify nothing.
    EXPECT_EQ(sheet.GetConnectType(), "Modem");
    EXPECT_EQ(sheet.GetNotes(), "first line");
}

TEST_F(UserPropertySheetTest, OpensWithTheFocusOnTheNameBox) {
    CUserPropertySheet sheet;
    sheet.SetName("Zed");
    driver.Then([&](QWidget* window) {
        // No widget has the keyboard focus until the window is active, so the wait must come
        // before the focus is checked.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(QApplication::focusWidget(), Edit(window, 1031));
        EXPECT_EQ(Edit(window, 1031)->selectedText(), "Zed") << "typing replaces the name";
        Click(window, "ctl2");
    });
    sheet.DoModal();
}

TEST_F(UserPropertySheetTest, EveryAddressChangeTheUserMakesClassifiesAnew) {
    CUserPropertySheet sheet;
    sheet.SetName("Ann");
    // The address is empty, which would classify as "Modem". Starting from "TCP/IP" makes it
    // visible if typing in the name box classifies by mistake.
    sheet.SetConnectType("TCP/IP");
    std::vector<std::string> types;
    driver.Then([&](QWidget* window) {
        // A change of the name alone keeps the type. The name box opens focused with its text
        // selected; End puts the cursor after it.
        PressKey(Edit(window, 1031), Qt::Key_End);
        TypeText(window, "ctl1031", "e");
        types.push_back(sheet.GetConnectType());
        // The three keys pass through all the results: "5" is a telephone number, "5a" fits a
        // network address, and the underscore in "5a_" belongs to neither set.
        for (const char* typed : {"5", "a", "_"}) {
            TypeText(window, "ctl1032", typed);
            types.push_back(sheet.GetConnectType());
        }
        // Deleting classifies as typing does: from "5a_" back to "5a" and then to "5".
        for (int i = 0; i < 2; ++i) {
            PressKey(Edit(window, 1032), Qt::Key_Backspace);
            types.push_back(sheet.GetConnectType());
        }
        // With the old text selected, the first key replaces it, so the address does not begin
        // with the "5" left over.
        Edit(window, 1032)->selectAll();
        TypeText(window, "ctl1032", "Joe@Example.com");
        types.push_back(sheet.GetConnectType());
        // Switching tabs writes the fields back into the boxes without classifying.
        sheet.SetConnectType("kept");
        // "kept" is a value that classification can't produce. Had writing the fields back into
        // the boxes been taken for a change by the user, the address would have turned it into
        // "TCP/IP".
        Tabs(window)->setCurrentIndex(1);
        Tabs(window)->setCurrentIndex(0);
        types.push_back(sheet.GetConnectType());
        Click(window, "ctl1");
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    // "5", "5a", "5a_", "5a", "5", then the directory name, then the tab switch.
    EXPECT_EQ(types, (std::vector<std::string>{"TCP/IP", "Modem", "TCP/IP", "", "TCP/IP", "Modem",
                                               "TCP/IP", "kept"}));
    EXPECT_EQ(sheet.GetName(), "Anne");
    EXPECT_EQ(sheet.GetAddress(), "Joe@Example.com");
}

TEST_F(UserPropertySheetTest, TheNameTypedOnGeneralHeadsTheNotesPage) {
    CUserPropertySheet sheet;
    // OK refuses a blank address, so one is needed although the test is about the name.
    sheet.SetAddress("1");
    driver.Then([&](QWidget* window) {
        // The markup has to appear as typed. A QLabel left to detect the format itself would take
        // this for rich text and show a bold letter without the tags.
        TypeText(window, "ctl1031", "Zoë <b>Ö</b>");
        Tabs(window)->setCurrentIndex(1);
        auto* heading = Child<QLabel>(window, "ctl1031");
        EXPECT_EQ(heading->text(), "Zoë <b>Ö</b>");
        EXPECT_EQ(heading->textFormat(), Qt::PlainText);
        Tabs(window)->setCurrentIndex(0);
        // Notes has a control 1031 too, so the search starts from General's own window.
        TypeText(PageWindow(window, 0), "ctl1031", "!");
        Tabs(window)->setCurrentIndex(1);
        // The pointer from the first visit is still used: switching tabs updates the heading in
        // place and does not build the page again.
        EXPECT_EQ(heading->text(), "Zoë <b>Ö</b>!");
        Click(window, "ctl1");
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(sheet.GetName(), "Zoë <b>Ö</b>!");
}

TEST_F(UserPropertySheetTest, OkRefusesABlankNameThenABlankAddress) {
    struct Case {
        const char* name;
        const char* address;
        // The tab that is current when OK is pressed. From Notes, a refusal has to bring General
        // back to the front.
        int fromTab;
        // The messages expected over the whole run; none means that the first OK is accepted.
        std::vector<std::string> messages;
    };
    // The name is checked first and the check stops there, so with both fields blank there is one
    // message, about the name.
    const Case cases[] = {
        {"", "", 0, {"Name field cannot be blank."}},
        {"", "5551", 1, {"Name field cannot be blank."}},
        {"Ann", "", 0, {"Address field cannot be blank."}},
        {"   ", "5551", 0, {}},  // spaces are not empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.address);
        boxes.shown.clear();
        CUserPropertySheet sheet;
        sheet.SetName(c.name);
        sheet.SetAddress(c.address);
        // Set inside the step and compared after DoModal, so that a sheet which closes when it
        // should have refused is noticed.
        bool stayedOpen = false;
        driver.Then([&](QWidget* window) {
            QWidget* general = PageWindow(window, 0);
            Tabs(window)->setCurrentIndex(c.fromTab);
            Click(window, "ctl1");
            stayedOpen = window->isVisible();
            // An accepted OK has already closed the window, so there is nothing left to fill in.
            if (!stayedOpen) return;
            EXPECT_EQ(Tabs(window)->currentIndex(), 0) << "the sheet stays on General";
            ASSERT_EQ(boxes.shown.size(), 1u);
            // The box belongs to the page's window and not to the sheet's.
            EXPECT_EQ(boxes.shown[0].owner, general);
            // Fill in what was missing and try again.
            TypeText(general, "ctl1031", "N");
            // Both boxes are typed into, whichever was blank. An extra character does no harm: the
            // address 5551 merely gets longer and is still accepted.
            TypeText(general, "ctl1032", "1");
            Click(window, "ctl1");
        });
        EXPECT_EQ(sheet.DoModal(), ui::IDOK);
        EXPECT_EQ(stayedOpen, !c.messages.empty());
        // Gathered from both presses of OK, so the comparison also shows that the second one
        // raised no further message.
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown) {
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "Mirabold Talvex Address Book");
            EXPECT_EQ(box.flags, platform::MB_OK);
        }
        EXPECT_EQ(texts, c.messages);
    }
}

TEST_F(UserPropertySheetTest, NameAndAddressBoxesRefuseTheFiftyFirstCharacter) {
    CUserPropertySheet sheet;
    // Each é is one character but two bytes in UTF-8, so this name is 100 bytes long. A limit
    // counted in bytes would cut it at 25 characters.
    const QString fifty(50, QChar(u'é'));
    driver.Then([&](QWidget* window) {
        for (const char* box : {"ctl1031", "ctl1032"}) {
            // The x and the y would be characters 51 and 52. The box drops them as they are typed,
            // so no message is needed.
            TypeText(window, box, fifty + "xy");
            EXPECT_EQ(Child<QLineEdit>(window, box)->text(), fifty) << box;
        }
        Click(window, "ctl1");
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(sheet.GetName(), fifty.toStdString());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UserPropertySheetTest, SelectUsesTheOpenFileDialogAndRefusesAPathTheBookCannotHold) {
    testing_support::TempDir folder;
    QImage blue(40, 40, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const std::string picture = (folder / "blue.bmp").string();
    ASSERT_TRUE(blue.save(QString::fromStdString(picture), "BMP"));
    // A path under a typical home folder, longer than the name's 50 characters, is taken; one
    // longer than the book's 255 is refused, counted in characters.
    const std::string longPath = "/home/" + std::string(80, 'p') + "/pictures/portrait.bmp";
    // Grows to the slash and 255 two-byte characters: 256 characters, one more than the limit, in
    // 511 bytes.
    std::string tooLong = "/";
    while (platform::text::CharacterCount(tooLong) < 256) tooLong += "\xC3\xA9";

    std::vector<ui::OpenFileOptions> asked;
    // One answer for each press of Select..., in order: cancelled, a real picture, a long path, a
    // path over the limit, and an empty path.
    std::vector<std::optional<std::string>> answers = {std::nullopt, picture, longPath, tooLong,
                                                       std::string()};
    // Stands in for the dialog: it keeps the options it was asked with and hands out the next
    // answer. The list must hold as many answers as there are presses, because front() needs an
    // element.
    ui::OpenFileHook previous = ui::SetOpenFileHook([&](const ui::OpenFileOptions& options) {
        asked.push_back(options);
        std::optional<std::string> answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    CUserPropertySheet sheet;
    sheet.SetName("Ann");
    sheet.SetAddress("5551");
    sheet.SetPicture("before.bmp");
    driver.Then([&](QWidget* window) {
        auto* preview = Child<QLabel>(window, "ctl1049");
        Click(window, "ctl1008");  // cancelled
        EXPECT_EQ(Edit(window, 1033)->text(), "before.bmp");

        Click(window, "ctl1008");
        EXPECT_EQ(Edit(window, 1033)->text().toStdString(), picture);
        const QImage shown = preview->pixmap().toImage();
        // The picture is scaled to fit the label and keeps its shape: a square one in an area of
        // 100 by 60 would be shown as 60 by 60.
        EXPECT_EQ(shown.size(),
                  QSize(40, 40).scaled(preview->contentsRect().size(), Qt::KeepAspectRatio));
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));

        Click(window, "ctl1008");
        EXPECT_EQ(Edit(window, 1033)->text().toStdString(), longPath) << "shown whole";
        // There is no file at this path. The field takes it all the same, and the preview shows
        // the default picture.
        EXPECT_EQ(preview->pixmap().toImage(), PictureLoader::DefaultPicture().toImage());
        // A change in the name box makes the page read its fields while the picture box holds more
        // than 50 characters. The name's limit must not be applied to the path.
        TypeText(window, "ctl1031", "e");
        EXPECT_TRUE(boxes.shown.empty()) << "the page reads its fields as ever";

        Click(window, "ctl1008");
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "The picture's path is longer than 255 characters. Please choose a picture in "
                  "a folder with a shorter path.");
        EXPECT_EQ(boxes.shown[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        EXPECT_EQ(Edit(window, 1033)->text().toStdString(), longPath) << "the picture stays";
        // Another read of the fields raises no second message, since the refused path was not left
        // in the box. The x is then removed so that the name ends as "Anne".
        TypeText(window, "ctl1031", "x");
        EXPECT_EQ(boxes.shown.size(), 1u);
        Edit(window, 1031)->backspace();

        Click(window, "ctl1008");  // an empty answer stands for a blank picture
        EXPECT_EQ(Edit(window, 1033)->text(), " ");
        Click(window, "ctl1");
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    // The hook refers to locals of this test, so it must not stay installed after they are gone.
    ui::SetOpenFileHook(previous);
    EXPECT_EQ(sheet.GetPicture(), " ");
    EXPECT_EQ(sheet.GetName(), "Anne");
    // Five presses, each asking once; the refused path did not open the dialog again by itself.
    ASSERT_EQ(asked.size(), 5u);
    const ui::OpenFileOptions& options = asked[0];
    EXPECT_EQ(options.owner, nullptr);
    EXPECT_EQ(options.flags, 0u);
    EXPECT_EQ(options.defaultExtension, "bmp");
    EXPECT_EQ(options.initialFileName, "*.bmp");
    ASSERT_EQ(options.filters.size(), 2u);
    EXPECT_EQ(options.filters[0],
              (std::pair<std::string, std::string>("Windows Bitmaps", "*.bmp")));
    EXPECT_EQ(options.filters[1].first, "All pictures");
    // Searching backwards from position 0 can match there alone, so this tests that the list
    // starts with the bitmap pattern.
    EXPECT_EQ(options.filters[1].second.rfind("*.bmp;", 0), 0u) << options.filters[1].second;
    EXPECT_NE(options.filters[1].second.find("*.png"), std::string::npos);
}

TEST_F(UserPropertySheetTest, NotesKeysAndTheSpaceStoredForEmptiedNotes) {
    struct Case {
        const char* given;
        bool openNotes;
        // Emptied notes are stored as a single space, while notes that were not opened keep the
        // empty string they were given.
        const char* expected;
    };
    const Case cases[] = {
        {"", false, ""},     // never shown, never asked
        {"old", true, " "},  // emptied by the user
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CUserPropertySheet sheet;
        sheet.SetName("Ann");
        sheet.SetAddress("5551");
        sheet.SetNotes(c.given);
        driver.Then([&](QWidget* window) {
            if (c.openNotes) {
                Tabs(window)->setCurrentIndex(1);
                auto* notes = Child<QPlainTextEdit>(window, "ctl1002");
                notes->setFocus();
                notes->selectAll();
                PressKey(notes, Qt::Key_Delete);
            }
            Click(window, "ctl1");
        });
        ASSERT_EQ(sheet.DoModal(), ui::IDOK);
        EXPECT_EQ(sheet.GetNotes(), c.expected);
    }

    CUserPropertySheet sheet;
    sheet.SetName("Ann");
    sheet.SetAddress("5551");
    driver.Then([&](QWidget* window) {
        Tabs(window)->setCurrentIndex(1);
        TypeText(window, "ctl1002", "one");
        auto* notes = Child<QPlainTextEdit>(window, "ctl1002");
        // Enter alone presses OK on this page, so a new line in the notes takes Ctrl+Enter. The
        // sheet must still be open after it.
        PressKey(notes, Qt::Key_Return, Qt::ControlModifier);
        TypeText(window, "ctl1002", "two");
        EXPECT_TRUE(window->isVisible());
        PressKey(notes, Qt::Key_Return);  // presses OK
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(sheet.GetNotes(), "one\ntwo");
}

TEST_F(UserPropertySheetTest, KeyboardOrderAndAccessibleNames) {
    CUserPropertySheet sheet;
    driver.Then([&](QWidget* window) {
        EXPECT_EQ(testing_support::NextTabStop(Edit(window, 1031)), Edit(window, 1032));
        // The disabled picture box between the address and Select... is passed over by the Tab
        // key.
        EXPECT_EQ(testing_support::NextTabStop(Edit(window, 1032)),
                  Child<QWidget>(window, "ctl1008"));
        EXPECT_EQ(Edit(window, 1031)->accessibleName(), "Name:");
        EXPECT_EQ(Edit(window, 1032)->accessibleName(), "Address:");
        EXPECT_EQ(Edit(window, 1033)->accessibleName(), "Picture:");
        EXPECT_EQ(Child<QWidget>(window, "ctl1008")->accessibleName(), "Select...");
        EXPECT_EQ(Child<QWidget>(window, "ctl1049")->accessibleName(), "Preview");
        Tabs(window)->setCurrentIndex(1);
        EXPECT_EQ(Child<QWidget>(window, "ctl1002")->accessibleName(), "Notes");
        // General has a control 1031 as well, and as plain QWidgets the two can't be told apart,
        // so the search is confined to the Notes page.
        EXPECT_EQ(Child<QWidget>(PageWindow(window, 1), "ctl1031")->accessibleName(), "Name");
        // Cancel closes the sheet although name and address are blank; the checks belong to OK.
        Click(window, "ctl2");
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
}

}  // namespace
