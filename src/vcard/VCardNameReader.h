#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vcard {

class VCardNode;
class VCardProperty;

// Reads the full name that a dropped vCard file gives an address-book entry.
class VCardNameReader {
  public:
    // The longest name an entry takes, in characters.
    static constexpr std::size_t kMaxNameCharacters = 50;

    // Offers the bytes to the msv reader and, when it refuses them, to the mime reader; from
    // the first card's body takes the last full name in walk order (empty when there is none)
    // as UTF-8. Answers nothing when neither reader accepts the bytes. Throws CardTooLarge, as
    // the readers do, for a card too large to build.
    static std::optional<std::string> ReadCardName(std::string_view bytes);

    // A full-name text as UTF-8: its bytes read in the given character set (UTF-8 when valid
    // and Windows-1252 otherwise when the set is empty or unknown), every line break as
    // "\r\n", cut to kMaxNameCharacters characters.
    static std::string ConvertName(std::u16string_view units, std::string_view charset);

    // The CHARSET parameter that follows `property` in its node; empty when none.
    static std::string CharsetOf(const VCardNode& node, const VCardProperty& property);
};

}  // namespace vcard
