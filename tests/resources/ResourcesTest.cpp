// The resources: every template with its controls as the dialogs expect them, the string
// table word for word, menu 129 and the artwork.
#include "resources/Resources.h"
#include "ui/TemplateControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ui::ControlKind;

// One control as its template must hold it. A null text means the text is not compared, as for the
// second line of the About box, while "" demands an empty one. The id -1 is shared by labels,
// frames and icons, so it identifies nothing; resource is 0 where no picture belongs.
struct Expected {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, cx, cy;
    unsigned style;
    int resource;
};

// The controls are compared by their place in the list, so their order counts. Font and point size
// have no field here because all templates must have the same ones.
struct ExpectedDialog {
    int id;
    const char* caption;
    int cx, cy;
    std::vector<Expected> controls;
};

// Built at the first call and kept until the program ends, so references into it stay valid. The
// order of the dialogs does not matter, since each is looked up by id, but the order of the
// controls within one does.
const std::vector<ExpectedDialog>& Dialogs() {
    using namespace ui;
    static const std::vector<ExpectedDialog> dialogs = {
        {1,
         "About Velmora Control",
         260,
         55,
         {{-1, ControlKind::Static, "Velmora Control, Version 1.0", 40, 10, 170, 8, 0, 0},
          {-1, ControlKind::Static, nullptr, 40, 25, 170, 8, 0, 0},
          {1, ControlKind::DefPushButton, "OK", 221, 7, 32, 14, kTabStop | kGroup, 0}}},
        {100, "General", 250, 62, {}},
        {104,
         "Web Search",
         320,
         170,
         {{-1, ControlKind::Icon, "", 7, 7, 0, 0, 0, 136},
          {-1, ControlKind::Static,
           "If you are connected to the Internet, you may search for other Mirabold Talvex "
           "users on the World Wide Web.",
           42, 7, 264, 18, 0, 0},
          {-1, ControlKind::Static, "Search Mirabold's web server...", 65, 55, 107, 8, 0, 0},
          {229, ControlKind::PushButton, "Mirabol&d", 65, 63, 61, 17, kOwnerDrawBitmap | kTabStop,
           218},
          {-1, ControlKind::Static, "Search Four11's web server...", 193, 54, 105, 9, 0, 0},
          {223, ControlKind::PushButton, "IDB_BMP_FOUR11", 193, 63, 61, 17,
           kOwnerDrawBitmap | kTabStop, 207}}},
        {106,
         "Personal Address Book",
         319,
         170,
         {{-1, ControlKind::Icon, "", 11, 7, 18, 20, 0, 216},
          {-1, ControlKind::Static, "Please choose a user to call from the following list:", 42, 9,
           116, 17, kCenter, 0},
          {1024, ControlKind::Edit, "", 6, 34, 153, 14, kAutoHScroll | kBorder | kTabStop, 0},
          {1046, ControlKind::ListBox, "", 6, 52, 154, 90,
           kSort | kNotify | kVScroll | kBorder | kNoIntegralHeight | kTabStop, 0},
          {1015, ControlKind::PushButton, "&New", 18, 148, 38, 14, kTabStop, 0},
          {1016, ControlKind::PushButton, "&Edit", 63, 148, 38, 14, kTabStop, 0},
          {1017, ControlKind::PushButton, "&Delete", 109, 148, 40, 14, kTabStop, 0},
          {-1, ControlKind::GroupBox, "User Summary", 175, 7, 135, 155, 0, 0},
          {1033, ControlKind::Bitmap, "", 213, 17, 61, 54, kCenterImage | kSunken, 133},
          {-1, ControlKind::Static, "Name:", 183, 78, 22, 8, 0, 0},
          {1021, ControlKind::Static, "Static", 225, 79, 75, 8, 0, 0},
          {-1, ControlKind::Static, "Address:", 183, 94, 28, 8, 0, 0},
          {1022, ControlKind::Static, "Static", 225, 94, 75, 8, 0, 0},
          {-1, ControlKind::Static, "Connection Type:", 183, 109, 41, 20, 0, 0},
          {1023, ControlKind::Static, "Static", 225, 117, 75, 8, 0, 0},
          {1020, ControlKind::PushButton, "&Call", 225, 138, 42, 14, kTabStop, 0}}},
        {108,
         "General",
         215,
         102,
         {{-1, ControlKind::Static, "Name:", 7, 7, 22, 8, 0, 0},
          {1031, ControlKind::Edit, "", 7, 17, 145, 14, kAutoHScroll | kBorder | kTabStop, 0},
          {-1, ControlKind::Static, "Address:", 7, 37, 28, 8, 0, 0},
          {1032, ControlKind::Edit, "", 7, 49, 108, 14, kAutoHScroll | kBorder | kTabStop, 0},
          {-1, ControlKind::Static, "Picture:", 7, 70, 25, 8, 0, 0},
          {1033, ControlKind::Edit, "", 7, 80, 145, 14, kDisabled | kBorder, 0},
          {1008, ControlKind::PushButton, "Select...", 158, 80, 50, 14, kTabStop, 0},
          {-1, ControlKind::GroupBox, "Preview", 160, 18, 48, 49, 0, 0},
          {1049, ControlKind::Bitmap, "", 162, 26, 43, 39, kCenterImage, 132}}},
        {110,
         "Notes",
         215,
         102,
         {{1031, ControlKind::Static, "Static", 7, 7, 201, 13, kSunken, 0},
          {1002, ControlKind::Edit, "", 7, 20, 201, 62, kMultiline | kVScroll | kBorder | kTabStop,
           0},
          {-1, ControlKind::Static, "Press Ctrl+Enter to move to next line.", 7, 84, 201, 10, 0,
           0}}},
        {202,
         "Uls Name Query",
         321,
         175,
         {{-1, ControlKind::Icon, "", 7, 7, 0, 0, 0, 215},
          {-1, ControlKind::Static, "Search the Internet for other Talvex users online.", 65, 7,
           190, 8, kCenter, 0},
          {-1, ControlKind::Static, "&Uls Servers:", 39, 19, 40, 10, 0, 0},
          {218, ControlKind::ComboBox, "", 91, 17, 215, 46,
           kDropDownList | kVScroll | kSort | kTabStop, 0},
          {-1, ControlKind::GroupBox, "", 7, 32, 307, 36, 0, 0},
          {-1, ControlKind::Static, "&Keyword Search", 13, 42, 80, 8, 0, 0},
          {224, ControlKind::Edit, "", 13, 52, 293, 13, kBorder | kAutoHScroll | kTabStop, 0},
          {225, ControlKind::DefPushButton, "&Search", 256, 39, 50, 13, kTabStop, 0},
          {219, ControlKind::ListView, "", 7, 74, 307, 79, kReport | kBorder | kTabStop, 0},
          {228, ControlKind::PushButton, "&Call", 108, 158, 50, 14, kTabStop, 0},
          {227, ControlKind::PushButton, "&Add", 162, 158, 50, 14, kTabStop, 0}}},
        {219,
         "Call Logging",
         320,
         170,
         {{-1, ControlKind::Icon, "", 7, 7, 0, 0, 0, 220},
          {-1, ControlKind::Static, "Talvex Call Log", 114, 13, 87, 12, 0, 0},
          {232, ControlKind::ListView, "", 7, 34, 305, 105, kReport | kBorder | kTabStop, 0},
          {233, ControlKind::PushButton, "&Call", 67, 148, 50, 14, kTabStop, 0},
          {230, ControlKind::PushButton, "&Delete", 134, 148, 50, 14, kTabStop, 0},
          {234, ControlKind::PushButton, "Delete &All", 201, 148, 50, 14, kTabStop, 0}}},
    };
    return dialogs;
}

TEST(Resources, EveryTemplateHoldsItsControls) {
    // The loop below finds a template that is listed here but missing from the resources. This
    // count finds the reverse, a template added there and not listed here.
    EXPECT_EQ(resources::AllDialogs().size(), Dialogs().size());
    for (const ExpectedDialog& expected : Dialogs()) {
        SCOPED_TRACE(expected.id);
        const ui::DialogTemplate* dialog = resources::FindDialog(expected.id);
        // Fatal, because the lines after it read through the pointer.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->caption, expected.caption);
        EXPECT_EQ(dialog->cx, expected.cx);
        EXPECT_EQ(dialog->cy, expected.cy);
        EXPECT_EQ(dialog->fontName, "MS Sans Serif");
        EXPECT_EQ(dialog->pointSize, 8);
        // Fatal as well: the loop uses one index for both lists, and a shorter one would be read
        // past its end.
        ASSERT_EQ(dialog->controls.size(), expected.controls.size());
        for (std::size_t i = 0; i < expected.controls.size(); ++i) {
            const Expected& e = expected.controls[i];
            const ui::ControlTemplate& c = dialog->controls[i];
            // The place is traced and not the id, because most templates hold several controls
            // with the id -1.
            SCOPED_TRACE(i);
            EXPECT_EQ(c.id, e.id);
            EXPECT_EQ(c.kind, e.kind);
            if (e.text != nullptr) {
                EXPECT_EQ(c.text, e.text);
            }
            EXPECT_EQ(QRect(c.x, c.y, c.cx, c.cy), QRect(e.x, e.y, e.cx, e.cy));
            // The whole value is compared, so a flag too many fails just as a missing one does.
            // The OK button of template 1, for instance, must have kTabStop and kGroup and nothing
            // else.
            EXPECT_EQ(static_cast<unsigned>(c.style), e.style);
            EXPECT_EQ(c.resource, e.resource);
        }
    }
    // Dialogs and strings are numbered apart: 112 and 113 are strings in the table below, yet no
    // dialog may be found under them.
    EXPECT_EQ(resources::FindDialog(109), nullptr);
    EXPECT_EQ(resources::FindDialog(112), nullptr);
    EXPECT_EQ(resources::FindDialog(113), nullptr);
}

// Widgets are found by object name. A control with an id is "ctl" and the id, so button 229 of
// template 104 is "ctl229". An icon is "icon" and its place in the list, so the one that opens
// template 104 is "icon0".
TEST(Resources, EveryTemplateBecomesWidgetsWithItsPictures) {
    for (const ui::DialogTemplate* dialog : resources::AllDialogs()) {
        SCOPED_TRACE(dialog->id);
        // A new window for each template, because ids repeat between them: 1033 is a bitmap in
        // template 106 and an edit field in 108. In one shared window the search could find the
        // wrong one.
        QWidget window;
        ui::CreateTemplateControls(*dialog, &window, {});
        for (std::size_t place = 0; place < dialog->controls.size(); ++place) {
            const ui::ControlTemplate& c = dialog->controls[place];
            const QString name = c.id >= 0 ? QString("ctl%1").arg(c.id) : QString();
            // Stays null for controls with the id -1. The casts further down rely on bitmaps and
            // owner-drawn buttons having real ids, which the assertion below has then checked.
            QWidget* widget = name.isEmpty() ? nullptr : window.findChild<QWidget*>(name);
            if (c.id >= 0) {
                ASSERT_NE(widget, nullptr) << name.toStdString();
            }
            // Icons carry the id -1 in these templates, so their place is the only way to tell
            // them apart.
            if (c.kind == ControlKind::Icon) {
                auto* icon = window.findChild<QLabel*>(QString("icon%1").arg(place));
                ASSERT_NE(icon, nullptr);
                EXPECT_FALSE(icon->pixmap().isNull()) << "icon " << c.resource;
            }
            if (c.kind == ControlKind::Bitmap && c.resource == 133) {
                // The picture keeps its own 48 by 48 pixels and is not stretched to the control,
                // which is 61 by 54 in the template's units. The cast is unchecked and needs
                // bitmap controls to be made as QLabel.
                EXPECT_EQ(static_cast<QLabel*>(widget)->pixmap().size(), QSize(48, 48));
            }
            // These buttons show a picture in place of their template text. Without the check for
            // an empty text, "IDB_BMP_FOUR11" could appear beside the picture.
            if ((c.style & ui::kOwnerDrawBitmap) != 0) {
                auto* button = static_cast<QPushButton*>(widget);
                EXPECT_EQ(button->iconSize(), QSize(90, 26));
                EXPECT_TRUE(button->text().isEmpty());
            }
        }
    }
    // Template 108 names bitmap 132, which is not among the resources: no picture, no crash.
    QWidget window;
    ui::CreateTemplateControls(*resources::FindDialog(108), &window, {});
    // The label itself must still be there, since findChild would give null otherwise; only its
    // picture is empty.
    EXPECT_TRUE(window.findChild<QLabel*>("ctl1049")->pixmap().isNull());
}

TEST(Resources, StringTableWordForWord) {
    struct Entry {
        int id;
        const char* text;
    };
    // The texts are compared to the letter, including the ampersands that mark shortcut keys and
    // the two spaces after "Uls server." in string 120.
    const Entry entries[] = {
        {1, "Velmora Control"},
        {2, "Velmora Property Page"},
        {100, "General"},
        {102, "Mirabold Talvex Address Book"},
        {107, "User Information"},
        {110, "Comments"},
        {111, "IP Address"},
        {112, "E-Mail"},
        {113, "Name"},
        {116, "User is no longer online, or is not registered with the Uls server."},
        {117, "Attempted to call!"},
        {118, "User Added!"},
        {119, "User Location Service"},
        {120,
         "You must first choose a Uls server.  Go to Uls Query page and select a default "
         "server."},
        {121, "No Uls Server Selected!"},
        {122, "Name field cannot be blank."},
        {123, "Address field cannot be blank."},
        {124, "City"},
        {125, "State"},
        {126, "Country"},
        {127, "Address.mdb is read-only."},
        {128, "Error!"},
        {129, "Not a valid address!"},
        {130, "Could not open Web browser."},
        {131, "&Search"},
        {132, "More..."},
        {140, "The call log could not be created:"},
        {141, "The call log is read-only, so no entry can be deleted:"},
        {142, "The disk is full: Address.mdb can be read, but no change can be saved."},
    };
    // The loop checks the listed strings only; the count is what notices a string added to the
    // table and not entered here.
    EXPECT_EQ(resources::AllStringIds().size(), std::size(entries));
    // Not fatal, and the id is printed, so one run shows all the strings that differ.
    for (const Entry& e : entries) EXPECT_EQ(resources::LoadString(e.id), e.text) << e.id;
    // 101 lies in a gap between two strings that exist, and -1 is the id of controls without one.
    // Both give an empty text, not an error.
    EXPECT_EQ(resources::LoadString(101), "");
    EXPECT_EQ(resources::LoadString(-1), "");
}

TEST(Resources, MenuAndArtwork) {
    const ui::MenuTemplate* menu = resources::FindMenu(129);
    ASSERT_NE(menu, nullptr);
    // Fatal, like the count of items below, because the next lines index into the lists.
    ASSERT_EQ(menu->popups.size(), 1u);
    const auto& items = menu->popups[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "&Edit");
    // 1016 and 1017 are also the ids of the Edit and Delete buttons in template 106, so the menu
    // and the buttons send the same numbers. Changing one side alone would part them.
    EXPECT_EQ(items[0].command, 1016);
    EXPECT_EQ(items[1].text, "&Delete");
    EXPECT_EQ(items[1].command, 1017);
    // Menu 130: the call log list's pop-up.
    const ui::MenuTemplate* callLog = resources::FindMenu(130);
    ASSERT_NE(callLog, nullptr);
    ASSERT_EQ(callLog->popups.size(), 1u);
    const auto& callLogItems = callLog->popups[0].items;
    ASSERT_EQ(callLogItems.size(), 3u);
    EXPECT_EQ(callLogItems[0].text, "&Add to Address Book");
    // 233 and 230 are the Call and Delete buttons of template 219. The first item is checked by
    // its text, these two by their commands.
    EXPECT_EQ(callLogItems[1].command, 233);
    EXPECT_EQ(callLogItems[2].command, 230);
    EXPECT_EQ(resources::FindMenu(131), nullptr);

    struct Bitmap {
        int id;
        QSize size;
    };
    // Bitmaps 207 and 218 are the faces of the two buttons in template 104, which is why their
    // size equals the icon size expected of those buttons above.
    for (const Bitmap& b : {Bitmap{1, QSize(16, 15)}, Bitmap{133, QSize(48, 48)},
                            Bitmap{207, QSize(90, 26)}, Bitmap{218, QSize(90, 26)}}) {
        const QPixmap pixmap = resources::LoadBitmap(b.id);
        EXPECT_EQ(pixmap.size(), b.size) << b.id;
        // Drawn, not blank: some pixel differs from the first.
        const QImage image = pixmap.toImage();
        // Stays false for an image without pixels too, because the loops then never run, so a
        // picture that failed to load cannot pass as drawn.
        bool varied = false;
        // Both conditions test `varied`, so the search ends at the first pixel that differs. Only
        // a picture of a single colour is read to its end, 90 times 26 or 2340 pixels for bitmap
        // 207.
        for (int y = 0; y < image.height() && !varied; ++y) {
            for (int x = 0; x < image.width() && !varied; ++x)
                varied = image.pixel(x, y) != image.pixel(0, 0);
        }
        EXPECT_TRUE(varied) << b.id;
    }
    // Templates 104, 202, 106 and 219 show 136, 215, 216 and 220. No template listed above names
    // 210 or 222, so this is the only check on them here.
    for (const int id : {136, 210, 215, 216, 220, 222}) {
        const QIcon icon = resources::LoadIcon(id);
        EXPECT_FALSE(icon.isNull()) << id;
        // QIcon may give a smaller pixmap than asked for but does not enlarge one, so an icon
        // holding only a smaller picture would fail here.
        EXPECT_EQ(icon.pixmap(16, 16).size(), QSize(16, 16)) << id;
    }
    // An unknown id gives a null picture and no failure. Template 108 depends on this, since it
    // names bitmap 132 for its preview.
    EXPECT_TRUE(resources::LoadBitmap(132).isNull());
    EXPECT_TRUE(resources::LoadIcon(999).isNull());
}

}  // namespace
