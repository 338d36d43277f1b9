#pragma once

#include <cstdint>
#include <string>

// The address list as the store and the importers see it: items with a text and a 32-bit
// number (the item data, an entry's ID), kept sorted by text without regard to case. The
// address book page's list box implements it; tests use a plain sorted list.
class AddressList {
  public:
    // Inserts an item at its sorted place and answers its index.
    virtual int AddString(const std::string& text) = 0;
    virtual void SetItemData(int index, std::int32_t data) = 0;
    virtual std::int32_t GetItemData(int index) const = 0;
    virtual void DeleteString(int index) = 0;
    virtual void ResetContent() = 0;
    virtual int GetCount() const = 0;
    // Selects an item (-1: none) without raising a selection-change notification.
    virtual void SetCurSel(int index) = 0;
    virtual int GetCurSel() const = 0;

  protected:
    ~AddressList() = default;
};
