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
    if (!m_loaded) Load();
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

void CKnownEntries::Add(std::string_view name, std::string_view address) {
    if (!m_loaded) Load();
    m_byName[platform::text::CollationKey(name)].push_back({0, AddressIdentity(address)});
}
