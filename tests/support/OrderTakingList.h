#pragma once

#include "platform/text/Collation.h"
#include "store/CollectingAddressList.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A list that takes the store's list order, as the page's list box does: items said to come in
// order are kept as they come, the others are sorted as the list box sorts them.
class OrderTakingList final : public CollectingAddressList {
  public:
    OrderTakingList() : CollectingAddressList(true) {}

    Items Shown() const {
        Items shown = items;
        if (!inOrder) {
            std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
                return platform::text::CollateLess(a.first, b.first);
            });
        }
        return shown;
    }
};

}  // namespace testing_support
