#pragma once

#include "ui/CImageList.h"
#include "ui/CWnd.h"

#include <cstdint>
#include <functional>
#include <string>

class QTreeWidget;

namespace ui {

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int LVNI_ALL = 0;
constexpr int LVNI_SELECTED = 2;

// What a list view reports to its dialog's OnNotify.
struct NMLISTVIEW {
    int code = 0;  // LVN_ITEMCHANGED, LVN_COLUMNCLICK, NM_DBLCLK
    int iItem = -1;
    int iSubItem = 0;  // the column for LVN_COLUMNCLICK
    unsigned uNewState = 0;
    unsigned uOldState = 0;
};

// A list view in report mode: columns, items with a text, an image and 32-bit item data, and
// texts in the further columns. Programmatic changes raise no notifications.
class CListView : public CWnd {
  public:
    int InsertColumn(int column, const std::string& heading, int format, int width);
    int GetColumnCount() const;
    void SetImageList(const CImageList& images);
    // Answers the new item's index.
    int InsertItem(int index, const std::string& text, int image = -1);
    bool SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    bool SetItemData(int item, std::int32_t data);
    std::int32_t GetItemData(int item) const;
    int GetItemImage(int item) const;
    int GetItemCount() const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    // The next item after `start` (-1: from the top) with the flags (LVNI_SELECTED), or -1.
    int GetNextItem(int start, int flags) const;
    // Selects one item (-1: none) without a notification.
    void SetSelection(int item);
    void EnsureVisible(int item);
    // Reorders the items by their item data: compare answers <0, 0 or >0.
    void SortItems(const std::function<int(std::int32_t, std::int32_t)>& compare);

    QTreeWidget* GetTreeWidget() const;

    // Whether the tree's selection is being changed by the program, which notifies nothing.
    static bool IsQuiet(const QTreeWidget* tree);
};

}  // namespace ui
