#pragma once

#include "store/AddressList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An address list that keeps the rows as a fill hands them over, unsorted, for code that reads
// the book's names and IDs through a fill rather than showing them. One made to take the
// store's list order is filled in that order where the book keeps one (`inOrder` then says so).
class CollectingAddressList : public AddressList {
  public:
    using Items = std::vector<std::pair<std::string, std::int32_t>>;

    explicit CollectingAddressList(bool takesListOrder = false);

    int AddString(const std::string& text) override;
    void SetItemData(int index, std::int32_t data) override;
    std::int32_t GetItemData(int index) const override;
    void AddItem(std::string_view text, std::int32_t data) override;
    void DeleteString(int index) override;
    void ResetContent() override;
    int GetCount() const override;
    void SetCurSel(int) override {}
    int GetCurSel() const override { return -1; }
    bool TakesListOrder() const override { return m_takesListOrder; }
    void FillInOrder() override { inOrder = true; }

    Items items;
    bool inOrder = false;

  protected:
    // What is kept of an item's text: the text itself, unless a list needs another form of it
    // or none.
    virtual std::string Kept(std::string_view text) const;

  private:
    bool m_takesListOrder;
};
