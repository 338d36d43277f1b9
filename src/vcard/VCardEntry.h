#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vcard {

// A picture that a card carries inline, in a format told by its first bytes.
struct VCardPicture {
    std::string format;     // "jpeg", "png", "gif" or "bmp"
    std::string extension;  // "jpg", "png", "gif" or "bmp"
    std::vector<unsigned char> bytes;
};

// What a dropped card gives a new address-book entry, texts in UTF-8, and what an exported
// card is written from. Without a connection type of the card's own, it follows from the
// address by the address book's own classification.
struct VCardEntry {
    std::string name;
    std::string address;
    std::string notes;
    std::optional<VCardPicture> picture;
    std::optional<std::string> connectType;
};

}  // namespace vcard
