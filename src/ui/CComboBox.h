#pragma once

#include "ui/CWnd.h"

#include <cstdint>
#include <string>

class QComboBox;

namespace ui {

constexpr int CB_ERR = -1;

// A combo box; one made with the sort style keeps the items it adds in case-folded order.
// Programmatic changes are quiet updates (no notifications). User-interface thread.
class CComboBox : public CWnd {
  public:
    // Adds at the item's sorted place (the end when unsorted); answers its index.
    int AddString(const std::string& text);
    // Inserts at `index` (-1: the end), never sorting; answers the index, CB_ERR past the end.
    // The selection stays on its item.
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // Selects an item, or none with -1, without a notification; CB_ERR for a bad index.
    int SetCurSel(int index);
    std::string GetLBText(int index) const;
    std::int32_t GetItemData(int index) const;
    int SetItemData(int index, std::int32_t data);
    // The first item after `startAfter` whose whole text equals `text` ignoring case.
    int FindStringExact(int startAfter, const std::string& text) const;
    // Selects the first item after `startAfter` whose text begins with `text`; answers it.
    int SelectString(int startAfter, const std::string& text);

    QComboBox* GetComboBox() const;

  private:
    static int InsertAt(QComboBox* combo, int at, const std::string& text);
    // The first item after `startAfter` (-1: from the top), wrapping, whose text matches.
    template <typename Matches>
    int FindAfter(int startAfter, Matches matches) const;
};

}  // namespace ui
