#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The address list as the store and the importers see it: items with a text and a 32-bit
// number (the item data, an entry's ID), kept sorted by text without regard to case. The
// address book page's list box implements it; tests use a plain sorted list.
class AddressList {
  public:
    // Inserts an item at its sorted place and answers its index.
    virtual int AddString(const std::string& text) = 0;
    virtual void SetItemData(int index, std::int32_t data) = 0;
    virtual std::int32_t GetItemData(int index) const = 0;
    // AddString and SetItemData of the new item in one call, as a fill adds its rows.
    virtual void AddItem(std::string_view text, std::int32_t data) {
        SetItemData(AddString(std::string(text)), data);
    }
    virtual void DeleteString(int index) = 0;
    virtual void ResetContent() = 0;
    virtual int GetCount() const = 0;
    // Selects an item (-1: none) without raising a selection-change notification.
    virtual void SetCurSel(int index) = 0;
    virtual int GetCurSel() const = 0;
    // A bulk fill: items added between the two calls may be put in their sorted places once, at
    // EndFill, which is much quicker for a large book; an index AddString answers meanwhile is
    // good for SetItemData until EndFill. By default items are placed as they come.
    virtual void BeginFill() {}
    virtual void EndFill() {}
    // A list that takes its items in its own order during a fill: the store then fills it
    // in that order, saying so with FillInOrder, instead of in ID order. By default it does not.
    virtual bool TakesListOrder() const { return false; }
    // Within a fill: the items added from now on come in the list's own order, each after
    // the ones before it, so a list that was empty at BeginFill need not sort them at EndFill.
    virtual void FillInOrder() {}

  protected:
    ~AddressList() = default;
};

// A bulk fill of an address list for the scope's lifetime.
class AddressListFill {
  public:
    explicit AddressListFill(AddressList& list) : m_list(list) { m_list.BeginFill(); }
    ~AddressListFill() { m_list.EndFill(); }
    AddressListFill(const AddressListFill&) = delete;
    AddressListFill& operator=(const AddressListFill&) = delete;

  private:
    AddressList& m_list;
};
