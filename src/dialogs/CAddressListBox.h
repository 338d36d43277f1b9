#pragma once

#include "store/AddressList.h"

#include <cstdint>
#include <string>

namespace ui {
class CListBox;
}

// The address book page's list box as the store and the importers see it. It works on the list
// box while the page's window exists; without a window the list is empty and changes do nothing.
class CAddressListBox final : public AddressList {
  public:
    explicit CAddressListBox(ui::CListBox& listBox) : m_listBox(listBox) {}

    int AddString(const std::string& text) override;
    void SetItemData(int index, std::int32_t data) override;
    void AddItem(std::string_view text, std::int32_t data) override;
    std::int32_t GetItemData(int index) const override;
    void DeleteString(int index) override;
    void ResetContent() override;
    int GetCount() const override;
    void SetCurSel(int index) override;
    int GetCurSel() const override;
    void BeginFill() override;
    bool TakesListOrder() const override;
    void FillInOrder() override;
    void EndFill() override;

  private:
    ui::CListBox& m_listBox;
};
