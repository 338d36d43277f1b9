/*
 * Holds the rows of a fill in a plain vector in the order they arrive, an item's index being its
 * position. Each text added passes through Kept, so a derived list decides what is stored.
 */
#include "store/CollectingAddressList.h"

CollectingAddressList::CollectingAddressList(bool takesListOrder)
    : m_takesListOrder(takesListOrder) {}

int CollectingAddressList::AddString(const std::string& text) {
    // The ID is 0 until SetItemData is called with the index returned here.
    items.emplace_back(Kept(text), 0);
    return static_cast<int>(items.size()) - 1;
}

void CollectingAddressList::SetItemData(int index, std::int32_t data) {
    items[static_cast<std::size_t>(index)].second = data;
}

std::int32_t CollectingAddressList::GetItemData(int index) const {
    return items[static_cast<std::size_t>(index)].second;
}

void CollectingAddressList::AddItem(std::string_view text, std::int32_t data) {
    items.emplace_back(Kept(text), data);
}

// Later items move down by one, so indexes taken before no longer fit them.
void CollectingAddressList::DeleteString(int index) { items.erase(items.begin() + index); }

void CollectingAddressList::ResetContent() { items.clear(); }

int CollectingAddressList::GetCount() const { return static_cast<int>(items.size()); }

std::string CollectingAddressList::Kept(std::string_view text) const { return std::string(text); }
