#pragma once

#include "vcard/CardBudget.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vcard {

// The token texts of an msv read, handed on by index. Texts are counted against the read's
// budget, and those of a finished card can be dropped, so that a file of many cards keeps the
// texts of one at a time; the indexes of the texts kept do not change.
class MsvTextTable {
  public:
    explicit MsvTextTable(CardBudget& budget) : m_budget(budget) {}

    int Add(std::string_view text) {
        m_budget.Take(kEntryBytes + text.size());
        m_texts.emplace_back(text);
        return m_first + static_cast<int>(m_texts.size()) - 1;
    }
    std::string& operator[](int index) {
        return m_texts[static_cast<std::size_t>(index - m_first)];
    }
    const std::string& operator[](int index) const {
        return m_texts[static_cast<std::size_t>(index - m_first)];
    }
    // Drops every text but the newest, which may still be a look-ahead token's.
    void DropAllButNewest() {
        while (m_texts.size() > 1) {
            m_budget.Give(kEntryBytes + m_texts.front().size());
            m_texts.pop_front();
            ++m_first;
        }
    }

  private:
    // A text's place in the table, with room for the table's growth.
    static constexpr std::size_t kEntryBytes = 2 * sizeof(std::string);

    CardBudget& m_budget;
    std::deque<std::string> m_texts;
    int m_first = 0;
};

}  // namespace vcard
