#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CAddresses;

// The entries of a book, and those added to it since, by name and address (SameEntry.h): what
// an import asks before adding an entry. Names are looked up in the book's kept list order
// while it is up to date; otherwise the book's names are read once, at the first question that
// finds no kept order, and its addresses only for the names that match. The entries added since
// are remembered apart. Questions move the store's current row.
class CKnownEntries {
  public:
    explicit CKnownEntries(CAddresses& addresses) : m_addresses(addresses) {}

    // True when an entry of this name and address is known.
    bool Contains(std::string_view name, std::string_view address);
    // An entry added since, under the name and address asked about (the book may hold a
    // shorter name).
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
    // Whether the entries read from the book or added since hold this one.
    bool Remembers(std::string_view name, std::string_view address);

    CAddresses& m_addresses;
    bool m_loaded = false;  // the book's names are read into m_byName
    // By the name's collation key (equal keys are equal names): the entries added since, and
    // the book's once read.
    std::unordered_map<std::string, std::vector<Known>> m_byName;
};
