/*
 * Holds the program's dialogs as constant tables and finds them by number. Each array of controls
 * feeds the DialogTemplate after it, which adds the number, title, position, size and font;
 * kDialogs gathers the templates for FindDialog() and AllDialogs(). Controls with the id -1 are
 * labels, icons and frames; several in one dialog share it, so code cannot tell them apart by id.
 * Initialising the file's static data also registers the functions that load the pictures the
 * templates name by number.
 */
#include "resources/Resources.h"

#include "ui/Notifications.h"
#include "ui/ResourceImages.h"

namespace resources {
namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;
using enum ui::ControlStyle;

// Shared by all the templates, each of which gives the size 8 beside it; another font would need
// every layout checked again, as positions and widths are fixed numbers.
constexpr const char* kFont = "MS Sans Serif";

// Dialog 1: the About box.
constexpr ControlTemplate kAboutControls[] = {
    {-1, ControlKind::Static, "Velmora Control, Version 1.0", 40, 10, 170, 8},
    {-1, ControlKind::Static, "Address book for the Talvex video telephone", 40, 25, 170, 8},
    {ui::IDOK, ControlKind::DefPushButton, "OK", 221, 7, 32, 14, kTabStop | kGroup},
};
// The only template with a position of its own (34, 22); the others start at 0, 0. The texts end
// at 40 + 170 = 210, which leaves the OK button at 221 clear.
constexpr DialogTemplate kAbout{
    IDD_ABOUTBOX_VELMORA, "About Velmora Control", 34, 22, 260, 55, kFont, 8, kAboutControls};

// Template 100: the control's General property page, without controls.
constexpr DialogTemplate kPropPage{IDD_PROPPAGE_VELMORA, "General", 0, 0, 250, 62, kFont, 8, {}};

// Template 106: the Personal Address Book page.
constexpr ControlTemplate kAddressBookControls[] = {
    {-1, ControlKind::Icon, "", 11, 7, 18, 20, kNoStyle, IDI_ADDRESS_BOOK},
    {-1, ControlKind::Static, "Please choose a user to call from the following list:", 42, 9, 116,
     17, kCenter},
    {IDC_FIND, ControlKind::Edit, "", 6, 34, 153, 14, kAutoHScroll | kBorder | kTabStop},
    {IDC_ADDRESS_LIST, ControlKind::ListBox, "", 6, 52, 154, 90,
     kSort | kNotify | kVScroll | kBorder | kNoIntegralHeight | kTabStop},
    {IDC_NEW, ControlKind::PushButton, "&New", 18, 148, 38, 14, kTabStop},
    {IDC_EDIT, ControlKind::PushButton, "&Edit", 63, 148, 38, 14, kTabStop},
    {IDC_DELETE, ControlKind::PushButton, "&Delete", 109, 148, 40, 14, kTabStop},
    {-1, ControlKind::GroupBox, "User Summary", 175, 7, 135, 155},
    {IDC_PICTURE, ControlKind::Bitmap, "", 213, 17, 61, 54, kCenterImage | kSunken,
     IDB_DEFAULT_PICTURE},
    {-1, ControlKind::Static, "Name:", 183, 78, 22, 8},
    {IDC_SUMMARY_NAME, ControlKind::Static, "Static", 225, 79, 75, 8},
    {-1, ControlKind::Static, "Address:", 183, 94, 28, 8},
    {IDC_SUMMARY_ADDRESS, ControlKind::Static, "Static", 225, 94, 75, 8},
    {-1, ControlKind::Static, "Connection Type:", 183, 109, 41, 20},
    {IDC_SUMMARY_CONNECT_TYPE, ControlKind::Static, "Static", 225, 117, 75, 8},
    {IDC_CALL, ControlKind::PushButton, "&Call", 225, 138, 42, 14, kTabStop},
};
// The size has to cover the outermost controls: the summary frame ends at 175 + 135 = 310 of 319
// across and at 7 + 155 = 162 of 170 down. The list ends at 52 + 90 = 142, just above the buttons
// at 148, so making it taller means moving them too.
constexpr DialogTemplate kAddressBook{
    IDD_ADDRESS_BOOK, "Personal Address Book", 0, 0, 319, 170, kFont, 8, kAddressBookControls};

// Template 104: the Web Search page.
constexpr ControlTemplate kWebSearchControls[] = {
    {-1, ControlKind::Icon, "", 7, 7, 0, 0, kNoStyle, IDI_WEB_SEARCH},
    {-1, ControlKind::Static,
     "If you are connected to the Internet, you may search for other Mirabold Talvex users on "
     "the World Wide Web.",
     42, 7, 264, 18},
    {-1, ControlKind::Static, "Search Mirabold's web server...", 65, 55, 107, 8},
    {IDC_MIRABOLD, ControlKind::PushButton, "Mirabol&d", 65, 63, 61, 17,
     kOwnerDrawBitmap | kTabStop, IDB_MIRABOLD},
    {-1, ControlKind::Static, "Search Four11's web server...", 193, 54, 105, 9},
    {IDC_FOUR11, ControlKind::PushButton, "IDB_BMP_FOUR11", 193, 63, 61, 17,
     kOwnerDrawBitmap | kTabStop, IDB_FOUR11},
};
// The two picture buttons have the same top and size, 61 by 17, and each names its bitmap in the
// last field. The first ends at 65 + 61 = 126, well before the second at 193.
constexpr DialogTemplate kWebSearch{IDD_WEB_SEARCH,    "Web Search", 0, 0, 320, 170, kFont, 8,
                                    kWebSearchControls};

// Template 108: the User Information sheet's General page. Bitmap 132 is not among the
// resources; the page sets the real preview at once.
constexpr ControlTemplate kUserGeneralControls[] = {
    {-1, ControlKind::Static, "Name:", 7, 7, 22, 8},
    {IDC_NAME, ControlKind::Edit, "", 7, 17, 145, 14, kAutoHScroll | kBorder | kTabStop},
    {-1, ControlKind::Static, "Address:", 7, 37, 28, 8},
    {IDC_ADDRESS, ControlKind::Edit, "", 7, 49, 108, 14, kAutoHScroll | kBorder | kTabStop},
    {-1, ControlKind::Static, "Picture:", 7, 70, 25, 8},
    {IDC_PICTURE, ControlKind::Edit, "", 7, 80, 145, 14, kDisabled | kBorder},
    {IDC_SELECT_PICTURE, ControlKind::PushButton, "Select...", 158, 80, 50, 14, kTabStop},
    {-1, ControlKind::GroupBox, "Preview", 160, 18, 48, 49},
    {IDC_PREVIEW, ControlKind::Bitmap, "", 162, 26, 43, 39, kCenterImage, 132},
};
// IDC_PICTURE is a disabled edit field here but a bitmap in the address book page, so a control id
// has a meaning only together with its dialog. The preview, 162 to 205 across and 26 to 65 down,
// has to stay within its frame, 160 to 208 and 18 to 67.
constexpr DialogTemplate kUserGeneral{IDD_USER_GENERAL,    "General", 0, 0, 215, 102, kFont, 8,
                                      kUserGeneralControls};

// Template 110: the User Information sheet's Notes page.
constexpr ControlTemplate kUserNotesControls[] = {
    {IDC_NAME, ControlKind::Static, "Static", 7, 7, 201, 13, kSunken},
    {IDC_NOTES, ControlKind::Edit, "", 7, 20, 201, 62, kMultiline | kVScroll | kBorder | kTabStop},
    {-1, ControlKind::Static, "Press Ctrl+Enter to move to next line.", 7, 84, 201, 10},
};
// Has the same 215 by 102 size as the General page of the same sheet. IDC_NAME is a static text
// here and an edit field there. The name ends at 7 + 13 = 20, exactly where the notes field
// begins.
constexpr DialogTemplate kUserNotes{IDD_USER_NOTES,    "Notes", 0, 0, 215, 102, kFont, 8,
                                    kUserNotesControls};

// Template 202: the ULS search page.
constexpr ControlTemplate kUlsSearchControls[] = {
    {-1, ControlKind::Icon, "", 7, 7, 0, 0, kNoStyle, IDI_ULS_SERVERS},
    {-1, ControlKind::Static, "Search the Internet for other Talvex users online.", 65, 7, 190, 8,
     kCenter},
    {-1, ControlKind::Static, "&Uls Servers:", 39, 19, 40, 10},
    {IDC_ULS_SERVERS, ControlKind::ComboBox, "", 91, 17, 215, 46,
     kDropDownList | kVScroll | kSort | kTabStop},
    {-1, ControlKind::GroupBox, "", 7, 32, 307, 36},
    {-1, ControlKind::Static, "&Keyword Search", 13, 42, 80, 8},
    {IDC_KEYWORD, ControlKind::Edit, "", 13, 52, 293, 13, kBorder | kAutoHScroll | kTabStop},
    {IDC_SEARCH, ControlKind::DefPushButton, "&Search", 256, 39, 50, 13, kTabStop},
    {IDC_ULS_RESULTS, ControlKind::ListView, "", 7, 74, 307, 79, kReport | kBorder | kTabStop},
    {IDC_ULS_CALL, ControlKind::PushButton, "&Call", 108, 158, 50, 14, kTabStop},
    {IDC_ULS_ADD, ControlKind::PushButton, "&Add", 162, 158, 50, 14, kTabStop},
};
// The Search button ends at 39 + 13 = 52, where the keyword field begins, and both lie inside the
// frame that runs from 32 to 68. It is the default button of this page.
constexpr DialogTemplate kUlsSearch{IDD_ULS_SEARCH,    "Uls Name Query", 0, 0, 321, 175, kFont, 8,
                                    kUlsSearchControls};

// Template 219: the call log page.
constexpr ControlTemplate kCallLogControls[] = {
    {-1, ControlKind::Icon, "", 7, 7, 0, 0, kNoStyle, IDI_CALL_LOG},
    {-1, ControlKind::Static, "Talvex Call Log", 114, 13, 87, 12},
    {IDC_CALL_LOG, ControlKind::ListView, "", 7, 34, 305, 105, kReport | kBorder | kTabStop},
    {IDC_CALL_LOG_CALL, ControlKind::PushButton, "&Call", 67, 148, 50, 14, kTabStop},
    {IDC_CALL_LOG_DELETE, ControlKind::PushButton, "&Delete", 134, 148, 50, 14, kTabStop},
    {IDC_CALL_LOG_DELETE_ALL, ControlKind::PushButton, "Delete &All", 201, 148, 50, 14, kTabStop},
};
// The three buttons are 50 wide and start 67 apart (67, 134, 201), which leaves gaps of 17 and
// puts the row about in the middle of the 320.
constexpr DialogTemplate kCallLog{IDD_CALL_LOG,    "Call Logging", 0, 0, 320, 170, kFont, 8,
                                  kCallLogControls};

// A template missing from this list cannot be found by number. The order does not matter to
// FindDialog() as long as the numbers differ, but AllDialogs() shows it to its callers.
constexpr const DialogTemplate* kDialogs[] = {&kAbout,       &kPropPage,    &kWebSearch,
                                              &kAddressBook, &kUserGeneral, &kUserNotes,
                                              &kUlsSearch,   &kCallLog};

// Templates name their pictures by number; whoever links the templates gets the pictures.
const bool kImagesInstalled = [] {
    // Runs as a side effect of initialising the constant, whose value only gives the initialiser
    // something to store. The order of initialisation between source files is not fixed, so static
    // initialisers elsewhere must not count on the loaders being set.
    ui::SetImageLoaders(&LoadBitmap, &LoadIcon);
    return true;
}();

}  // namespace

// Searches the short list from the front and returns null for an unknown number, so callers have
// to check. The templates are static: the pointer stays valid and must not be freed.
const ui::DialogTemplate* FindDialog(int id) {
    for (const DialogTemplate* dialog : kDialogs) {
        if (dialog->id == id) return dialog;
    }
    return nullptr;
}

// The span refers to the static list itself, so it stays valid as long as the program runs, and
// none of its pointers is null.
std::span<const ui::DialogTemplate* const> AllDialogs() { return kDialogs; }

}  // namespace resources
