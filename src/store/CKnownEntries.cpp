#include "store/CKnownEntries.h"

#include "platform/text/Collation.h"
#include "store/CAddresses.h"
#include "store/CollectingAddressList.h"
#include "store/SameEntry.h"

namespace {

// Takes the book's names, as their collation keys, and IDs as FillAddressList hands them over.
class NameCollector final : public CollectingAddressList {
  protected:
    std::string Kept(std::string_view text) const override {
        return platform::text::CollationKey(text);
    }
};

}  // namespace

bool CKnownEntries::BookHolds(CAddresses& addresses, std::string_view name,
                              std::string_view address) {
    for (const std::int32_t id : addresses.IDsNamed(name)) {
        if (addresses.SeekID(id) && SameAddress(addresses.GetAddress(), address)) return true;
    }
    return false;
}

void CKnownEntries::Load() {
    m_loaded = true;
    NameCollector names;
    m_addresses.FillAddressList(names);
    for (auto& [key, id] : names.items) m_byName[std::move(key)].push_back({id, std::nullopt});
}

bool CKnownEntries::Contains(std::string_view name, std::string_view address) {
    if (Remembers(name, address)) return true;
    if (m_loaded) return false;
    if (const auto ids = m_addresses.IDsNamedInListOrder(name)) {
        for (const std::int32_t id : *ids) {
            if (m_addresses.SeekID(id) && SameAddress(m_addresses.GetAddress(), address))
                return true;
        }
        return false;
    }
    Load();
    return Remembers(name, address);
}

bool CKnownEntries::Remembers(std::string_view name, std::string_view address) {
    if (m_byName.empty()) return false;
    const auto found = m_byName.find(platform::text::CollationKey(name));
    if (found == m_byName.end()) return false;
    const std::string identity = AddressIdentity(address);
    for (Known& known : found->second) {
        if (!known.address) {
            // A row deleted meanwhile matches nothing: no identity is empty.
            known.address = m_addresses.SeekID(known.id) ? AddressIdentity(m_addresses.GetAddress())
                                                         : std::string();
        }
        if (*known.address == identity) return true;
    }
    return false;
}

// Kept apart from the book: the book may hold the entry under a shorter name than the one
// asked about, and the same card dropped twice must still be found.
void CKnownEntries::Add(std::string_view name, std::string_view address) {
    m_byName[platform::text::CollationKey(name)].push_back({0, AddressIdentity(address)});
}
