#pragma once

#include "vcard/VCardEntry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// Reads the entry that a dropped vCard file gives the address book: the file's own encoding
// first (a byte-order mark, UTF-16), then the msv reader and, when it refuses the bytes, the
// mime reader, whose messages show as they always do. From the first card, the texts are read
// by that card's own rules (its VERSION wherever it stands, each value's CHARSET) and handed
// to a VCardEntryBuilder.
class VCardEntryReader {
  public:
    // Nothing when neither reader accepts the file. `msvMessages`, when given, receives the
    // msv reader's messages when that reader accepted the file.
    static std::optional<VCardEntry> Read(std::string_view fileBytes,
                                          std::vector<std::string>* msvMessages = nullptr);

    // Text units of the card tree (one per byte, the separators for LF and CR) as UTF-8 by
    // the rule of a missing charset; a unit above 0xFF, which no reader makes, is dropped.
    static std::string TextFromUnits(std::u16string_view units);
};

}  // namespace vcard
