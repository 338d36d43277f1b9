#pragma once

#include "platform/text/Collation.h"
#include "store/AddressList.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support {

// A plain address list: items kept in the user's collation order, a new item placed after the
// items that compare equal to it, as a sorted list box places it.
class SortedAddressList final : public AddressList {
  public:
    struct Item {
        std::string text;
        std::int32_t data = 0;
        std::string key;  // the collation key, so a comparison needs no collator
    };

    int AddString(const std::string& text) override {
        std::string key = platform::text::CollationKey(text);
        const auto at =
            std::upper_bound(items.begin(), items.end(), key,
                             [](const std::string& k, const Item& item) { return k < item.key; });
        const int index = static_cast<int>(at - items.begin());
        items.insert(at, Item{text, 0, std::move(key)});
        if (selected >= index) ++selected;
        return index;
    }
    void SetItemData(int index, std::int32_t data) override {
        items.at(static_cast<std::size_t>(index)).data = data;
    }
    std::int32_t GetItemData(int index) const override {
        return items.at(static_cast<std::size_t>(index)).data;
    }
    void DeleteString(int index) override {
        items.erase(items.begin() + index);
        if (selected == index)
            selected = -1;
        else if (selected > index)
            --selected;
    }
    void ResetContent() override {
        items.clear();
        selected = -1;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
    void SetCurSel(int index) override { selected = index; }
    int GetCurSel() const override { return selected; }

    std::vector<Item> items;
    int selected = -1;
};

}  // namespace testing_support
