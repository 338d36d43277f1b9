#include "resources/Resources.h"

namespace resources {
namespace {

// Menu 129: the address list's pop-up, with the commands of the Edit and Delete buttons.
constexpr ui::MenuItemTemplate kAddressListItems[] = {
    {"&Edit", 1016},
    {"&Delete", 1017},
};
constexpr ui::PopupMenuTemplate kAddressListPopups[] = {
    {"Address List", kAddressListItems},
};
constexpr ui::MenuTemplate kAddressListMenu{IDR_ADDRESS_LIST_MENU, kAddressListPopups};

// Menu 130: the call log's pop-up; Call and Delete are the page's buttons' commands.
constexpr ui::MenuItemTemplate kCallLogItems[] = {
    {"&Add to Address Book", IDM_CALL_LOG_ADD_TO_BOOK},
    {"&Call", IDC_CALL_LOG_CALL},
    {"&Delete", IDC_CALL_LOG_DELETE},
};
constexpr ui::PopupMenuTemplate kCallLogPopups[] = {
    {"Call Log", kCallLogItems},
};
constexpr ui::MenuTemplate kCallLogMenu{IDR_CALL_LOG_MENU, kCallLogPopups};

}  // namespace

const ui::MenuTemplate* FindMenu(int id) {
    if (id == kAddressListMenu.id) return &kAddressListMenu;
    return id == kCallLogMenu.id ? &kCallLogMenu : nullptr;
}

}  // namespace resources
