#pragma once

#include "platform/text/Collation.h"
#include "store/AddressList.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A list that takes the store's list order, as the page's list box does: items said to come in
// order are kept as they come, the others are sorted as the list box sorts them.
class OrderTakingList final : public AddressList {
  public:
    int AddString(const std::string& text) override {
        items.emplace_back(text, 0);
        return static_cast<int>(items.size()) - 1;
    }
    void SetItemData(int index, std::int32_t data) override {
        items[static_cast<std::size_t>(index)].second = data;
    }
    std::int32_t GetItemData(int index) const override {
        return items[static_cast<std::size_t>(index)].second;
    }
    void DeleteString(int index) override { items.erase(items.begin() + index); }
    void ResetContent() override { items.clear(); }
    int GetCount() const override { return static_cast<int>(items.size()); }
    void SetCurSel(int) override {}
    int GetCurSel() const override { return -1; }
    bool TakesListOrder() const override { return true; }
    void FillInOrder() override { inOrder = true; }

    using Items = std::vector<std::pair<std::string, std::int32_t>>;

    Items Shown() const {
        Items shown = items;
        if (!inOrder) {
            std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
                return platform::text::CollateLess(a.first, b.first);
            });
        }
        return shown;
    }

    Items items;
    bool inOrder = false;
};

}  // namespace testing_support
