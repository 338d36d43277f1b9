#include "vcard/MimeReader.h"

#include "MimeGrammar.hpp"
#include "vcard/MimeBuilder.h"

namespace vcard {

bool ParseMimeCards(const char* buffer, std::size_t length,
                    std::vector<std::unique_ptr<VCardObject>>& cards) {
    MimeBuilder builder(std::string_view(buffer, buffer ? length : 0));
    const bool accepted = mime_parse(builder) == 0;
    cards = builder.TakeCards();
    return accepted;
}

bool ParseMime(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card) {
    std::vector<std::unique_ptr<VCardObject>> cards;
    const bool accepted = ParseMimeCards(buffer, length, cards);
    card = cards.empty() ? nullptr : std::move(cards.front());
    return accepted;
}

}  // namespace vcard
