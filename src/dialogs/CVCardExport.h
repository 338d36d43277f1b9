#pragma once

#include "store/EntryPictures.h"
#include "vcard/VCardEntry.h"
#include "vcard/VCardWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CAddresses;

namespace vcard {

// Writes entries of the address book as vCard cards (VCardWriter), each with its picture read
// from its file. The store's current row is moved.
class CVCardExport {
  public:
    CVCardExport(CAddresses& addresses, VCardWriter::Version version);

    // Appends the cards of every entry, in ID order, and answers how many were written.
    std::size_t AppendBook(std::string& out);
    // Appends the card of the entry with this ID; false when there is none.
    bool AppendEntry(std::int32_t id, std::string& out);

    // The pictures that named a file that could not be read, or held no image of a known
    // format; their entries were written without a picture.
    const std::vector<std::string>& UnreadPictures() const { return m_unreadPictures; }

  private:
    // The entry of the store's current row.
    VCardEntry CurrentEntry();

    CAddresses& m_addresses;
    VCardWriter m_writer;
    EntryPictures m_pictures;
    std::vector<std::string> m_unreadPictures;
};

}  // namespace vcard
