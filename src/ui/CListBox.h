#pragma once

#include "ui/CWnd.h"

#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <string>
#include <string_view>

class QListView;

namespace ui {

class ListBoxModel;

constexpr int LB_ERR = -1;

// A list box: a QListView over a ListBoxModel. Sorted list boxes keep their items in the
// user's collation order (platform/text/Collation.h). Programmatic changes never raise
// notifications; the user's selection changes and double-clicks do (LBN_SELCHANGE, LBN_DBLCLK).
class CListBox : public CWnd {
  public:
    // Inserts at the item's sorted place (the end when unsorted) and answers its index. During
    // a fill the answer is the item's place in the fill, valid for SetItemData until EndFill.
    int AddString(const std::string& text);
    // AddString and SetItemData in one.
    void AddItem(std::string_view text, std::int32_t data);
    // Answers the number of items left, LB_ERR for a bad index.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    std::string GetText(int index) const;
    std::int32_t GetItemData(int index) const;
    int SetItemData(int index, std::int32_t data);
    // The index of the first item whose data is `data`, LB_ERR when none: an item found again
    // after a nested loop, during which other items may have come and gone.
    int FindItemData(std::int32_t data) const;
    // Selects an item, or none with -1, without a notification; LB_ERR for a bad index.
    int SetCurSel(int index);
    int GetCurSel() const;
    // The first item after `startAfter` (-1: from the top), wrapping, whose text begins with
    // `text` ignoring case; LB_ERR when none.
    int FindStringPrefix(int startAfter, const std::string& text) const;
    // The item nearest to a point given in the list box's own coordinates; LB_ERR when empty.
    // `outside` tells whether the point lies outside every item.
    int ItemFromPoint(QPoint point, bool* outside = nullptr) const;

    // Bulk fill: items added between these calls are sorted once at the end, unless they come in
    // order (FillInOrder, on a list empty at BeginFill).
    void BeginFill();
    // A sorted list box in a fill that began empty, which may be given its items in order.
    bool TakesListOrder() const;
    void FillInOrder();
    void EndFill();

    QListView* GetListView() const;

  private:
    ListBoxModel* Model() const;

    // The model of the fill in progress, so that a fill of many items finds it once.
    QPointer<ListBoxModel> m_fillModel;
};

}  // namespace ui
