#pragma once

#include "ui/CImageList.h"
#include "ui/CWnd.h"
#include "ui/ListViewModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTreeView;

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
// texts in the further columns. A QTreeView over a ListViewModel, built for large lists (the
// call log, directory results): InsertItems adds any number of rows in one step, FindItemData
// answers from an index, and the sorts make O(n log n) comparisons. Only the rows on screen are
// painted. Programmatic changes are quiet updates (no notifications). User-interface thread.
class CListView : public CWnd {
  public:
    int InsertColumn(int column, const std::string& heading, int format, int width);
    int GetColumnCount() const;
    void SetImageList(const CImageList& images);
    // Answers the new item's index.
    int InsertItem(int index, const std::string& text, int image = -1);
    // Inserts the rows before `index` (clamped to the end) in one step; answers the first new
    // row's index, -1 without a window. The fast way to fill a large list.
    int InsertItems(int index, std::vector<ListViewItem> items);
    bool SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    bool SetItemData(int item, std::int32_t data);
    std::int32_t GetItemData(int item) const;
    // The first item whose item data is `data`, -1 when none; from an index kept with the rows.
    int FindItemData(std::int32_t data) const;
    int GetItemImage(int item) const;
    int GetItemCount() const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    // The next item after `start` (-1: from the top) with the flags (LVNI_SELECTED), or -1.
    int GetNextItem(int start, int flags) const;
    // Selects one item (-1: none) without a notification.
    void SetSelection(int item);
    void EnsureVisible(int item);
    // Reorders the items by their item data: compare answers <0, 0 or >0. Stable; the
    // selection stays with its items.
    void SortItems(const std::function<int(std::int32_t, std::int32_t)>& compare);
    // Reorders the items by the texts of one column, compared by the caller (<0, 0, >0;
    // byte order when none is given); descending reverses it. Stable.
    using TextCompare = std::function<int(const std::string&, const std::string&)>;
    void SortItemsByColumn(int column, const TextCompare& compare = {}, bool descending = false);

    QTreeView* GetTreeView() const;

  private:
    ListViewModel* Model() const;
};

}  // namespace ui
