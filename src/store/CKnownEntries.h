#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CAddresses;

// The entries of a book, and those added to it since, by name and address (SameEntry.h): what
// an import asks before adding an entry. The book's names are read on the first question, its
// addresses only for the names that match; questions move the store's current row.
class CKnownEntries {
  public:
    explicit CKnownEntries(CAddresses& addresses) : m_addresses(addresses) {}

    // True when an entry of this name and address is known.
    bool Contains(std::string_view name, std::string_view address);
    // An entry added since the book was read.
    void Add(std::string_view name, std::string_view address);

    // One question without keeping an index: whether the book holds an entry of this name and
    // address. Moves the store's current row.
    static bool BookHolds(CAddresses& addresses, std::string_view name, std::string_view address);

  private:
    struct Known {
        std::int32_t id;
        // The address's identity, read from the book when first needed.
        std::optional<std::string> address;
    };
    void Load();

    CAddresses& m_addresses;
    bool m_loaded = false;
    // By the name's collation key: equal keys are equal names.
    std::unordered_map<std::string, std::vector<Known>> m_byName;
};
