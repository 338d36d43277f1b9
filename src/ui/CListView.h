#pragma once

#include "ui/CImageList.h"
#include "ui/CWnd.h"
#include "ui/ListViewModel.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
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

// The pages' selection tracking: the row an item change makes the selected and focused one is
// remembered; any other change, a deselection included, keeps the row remembered before.
void TrackSelectedRow(const NMLISTVIEW& change, int& remembered);

// A list view in report mode: columns, items with a text, an image and 32-bit item data, and
// texts in the further columns. A QTreeView over a ListViewModel, built for large lists (the
// call log, directory results): InsertItems adds any number of rows in one step, FindItemData
// answers from an index, and the sorts make O(n log n) comparisons. Only the rows on screen are
// painted. Programmatic changes are quiet updates (no notifications). User-interface thread.
class CListView : public CWnd {
  public:
    int InsertColumn(int column, const std::string& heading, int format, int width);
    int GetColumnCount() const;
    // Column widths in pixels (0 for a column that does not exist); GetStringWidth measures a
    // text in the list's font. A width given to InsertColumn or SetColumnWidth is widened to
    // what the column's heading text needs.
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    int GetStringWidth(const std::string& text) const;
    void SetImageList(const CImageList& images);
    // Gives the list the 16 x 16 pictures of the template icons with these numbers, made into
    // `images` the first time (the pages keep their image lists across showings).
    void SetSmallIcons(CImageList& images, std::initializer_list<int> iconIds);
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
    // Reorders the items by their item data: compare(a, b) answers <0, 0 or >0. Stable; the
    // selection stays with its items. O(n log n) calls of compare.
    template <typename Compare>
    void SortItems(Compare compare) {
        std::vector<std::pair<std::int32_t, int>> keys = DataKeys();
        std::stable_sort(keys.begin(), keys.end(), [&compare](const auto& a, const auto& b) {
            return compare(a.first, b.first) < 0;
        });
        ApplyOrder(OrderOf(keys));
    }
    // Reorders the items by the texts of one column: compare(const std::string&, const
    // std::string&) answers <0, 0 or >0; descending reverses it. Stable, as SortItems. The keys
    // are copied next to their row numbers first, so the sort reads them in sequence.
    template <typename Compare>
    void SortItemsByColumn(int column, Compare compare, bool descending = false) {
        std::vector<std::pair<std::string, int>> keys = ColumnKeys(column);
        if (descending) {
            std::stable_sort(keys.begin(), keys.end(), [&compare](const auto& a, const auto& b) {
                return compare(b.first, a.first) < 0;
            });
        } else {
            std::stable_sort(keys.begin(), keys.end(), [&compare](const auto& a, const auto& b) {
                return compare(a.first, b.first) < 0;
            });
        }
        ApplyOrder(OrderOf(keys));
    }
    // The same in byte order of the texts.
    void SortItemsByColumn(int column, bool descending = false);
    // Reorders the items by a key made once from each row's text of one column: makeKey(const
    // std::string&) answers a std::string ordered by its bytes (a case-folded text, a collation
    // key); descending reverses it. Stable, as SortItems; a costly key is made n times, not once
    // per comparison.
    template <typename MakeKey>
    void SortItemsByColumnKey(int column, MakeKey makeKey, bool descending = false) {
        std::vector<std::pair<std::string, int>> keys = ColumnKeys(column);
        for (auto& key : keys) key.first = makeKey(key.first);
        if (descending) {
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return b.first < a.first; });
        } else {
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        ApplyOrder(OrderOf(keys));
    }

    QTreeView* GetTreeView() const;

  private:
    ListViewModel* Model() const;
    // Each row's sort key with its row number, in row order; empty without a window.
    std::vector<std::pair<std::int32_t, int>> DataKeys() const;
    std::vector<std::pair<std::string, int>> ColumnKeys(int column) const;
    template <typename Key>
    static std::vector<int> OrderOf(const std::vector<std::pair<Key, int>>& sorted) {
        std::vector<int> order;
        order.reserve(sorted.size());
        for (const auto& key : sorted) order.push_back(key.second);
        return order;
    }
    // Puts the rows in the order given, quietly; the selection follows its rows.
    void ApplyOrder(const std::vector<int>& order);
};

}  // namespace ui
