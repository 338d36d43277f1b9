#pragma once

// Notification codes that a dialog's OnCommand and OnNotify receive with a control's id.
namespace ui {

constexpr int BN_CLICKED = 0;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int CBN_SELCHANGE = 1;
// The user accepted an item of the combo box (chosen from its list or by keys when closed).
constexpr int CBN_SELENDOK = 9;
constexpr int CBN_EDITCHANGE = 5;
constexpr int EN_CHANGE = 0x0300;

constexpr int NM_DBLCLK = -3;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int LVN_COLUMNCLICK = -108;

// List view item states.
constexpr unsigned LVIS_FOCUSED = 0x1;
constexpr unsigned LVIS_SELECTED = 0x2;

// Dialog result and command ids of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

}  // namespace ui
