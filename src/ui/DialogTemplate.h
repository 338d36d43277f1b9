#pragma once

#include <span>
#include <string_view>

// Dialog templates and menus as plain data, in dialog units, so that src/resources can hold
// them without building widgets. The toolkit turns a template into Qt widgets when a dialog or
// page window is created.
namespace ui {

enum class ControlKind {
    Static,  // text label
    Icon,    // static showing icon `resource`
    Bitmap,  // static showing bitmap `resource`
    GroupBox,
    Edit,
    ListBox,
    ComboBox,
    ListView,
    PushButton,
    DefPushButton,  // the dialog's default button
    CheckBox,
    RadioButton,
};

// Style bits of a control; each applies to the kinds named beside it.
enum ControlStyle : unsigned {
    kNoStyle = 0,
    kDisabled = 1u << 0,           // any: created disabled
    kBorder = 1u << 1,             // any: thin border
    kVScroll = 1u << 2,            // Edit, ListBox: vertical scroll bar
    kHScroll = 1u << 3,            // Edit: horizontal scroll bar
    kTabStop = 1u << 4,            // any: reached with Tab
    kGroup = 1u << 5,              // any: starts a group
    kCenter = 1u << 6,             // Static: centred text
    kRight = 1u << 7,              // Static: right-aligned text
    kSunken = 1u << 8,             // Static, Bitmap: sunken edge
    kCenterImage = 1u << 9,        // Bitmap, Icon: image centred
    kAutoHScroll = 1u << 10,       // Edit: scrolls horizontally as the user types
    kMultiline = 1u << 11,         // Edit: several lines
    kWantReturn = 1u << 12,        // Edit (multiline): Enter starts a new line
    kReadOnly = 1u << 13,          // Edit
    kPassword = 1u << 14,          // Edit
    kSort = 1u << 15,              // ListBox, ComboBox: items kept sorted
    kNotify = 1u << 16,            // ListBox: selection and double-click notifications
    kNoIntegralHeight = 1u << 17,  // ListBox: height not fitted to whole items
    kDropDownList = 1u << 18,      // ComboBox: pick from the list only
    kDropDown = 1u << 19,          // ComboBox: editable
    kReport = 1u << 20,            // ListView: columns
    kSingleSelection = 1u << 21,   // ListView
    kShowSelAlways = 1u << 22,     // ListView, ListBox
    kAutoCheckBox = 1u << 23,      // CheckBox: toggles itself
    kOwnerDrawBitmap = 1u << 24,   // PushButton: shows bitmap `resource` instead of text
};

constexpr ControlStyle operator|(ControlStyle a, ControlStyle b) {
    return static_cast<ControlStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct ControlTemplate {
    int id;  // -1 for a control that has no number (labels, frames)
    ControlKind kind;
    std::string_view text;  // "&" marks the mnemonic, "&&" is a literal ampersand
    int x, y, cx, cy;       // dialog units
    ControlStyle style = kNoStyle;
    int resource = 0;  // icon or bitmap number for Icon, Bitmap and bitmap buttons
};

struct DialogTemplate {
    int id;
    std::string_view caption;  // a page's tab caption
    int x, y, cx, cy;          // dialog units
    std::string_view fontName;
    int pointSize;
    std::span<const ControlTemplate> controls;
};

struct MenuItemTemplate {
    std::string_view text;  // empty for a separator
    int command;
};

struct PopupMenuTemplate {
    std::string_view text;
    std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
    int id;
    std::span<const PopupMenuTemplate> popups;
};

}  // namespace ui
