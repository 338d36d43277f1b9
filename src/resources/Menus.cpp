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

}  // namespace

const ui::MenuTemplate* FindMenu(int id) {
    return id == kAddressListMenu.id ? &kAddressListMenu : nullptr;
}

}  // namespace resources
