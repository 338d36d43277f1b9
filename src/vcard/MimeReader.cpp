/*
 * Runs the mime grammar over a caller's buffer, with entry points that differ in where completed
 * cards go. A MimeBuilder lives for one parse, and mime_parse returning 0 counts as accepted. The
 * ParseMime forms and ParseMimeCards collect cards from the builder afterwards.
 */
#include "vcard/MimeReader.h"

#include "MimeGrammar.hpp"
#include "vcard/MimeBuilder.h"

namespace vcard {

namespace {

bool Parse(const char* buffer, std::size_t length, bool keepAll,
           std::vector<std::unique_ptr<VCardObject>>& cards,
           const MimeLineHandler* lines = nullptr) {
    // A null buffer is read as empty input, whatever `length` says.
    MimeBuilder builder(std::string_view(buffer, buffer ? length : 0), keepAll);
    builder.SetLineHandler(lines);
    const bool accepted = mime_parse(builder) == 0;
    // Taken even when the parse was not accepted, so cards completed before the failure still
    // reach the caller.
    cards = builder.TakeCards();
    return accepted;
}

}  // namespace

bool ParseMimeCards(const char* buffer, std::size_t length,
                    std::vector<std::unique_ptr<VCardObject>>& cards) {
    return Parse(buffer, length, true, cards);
}

bool ParseMimeEach(const char* buffer, std::size_t length, const CardHandler& take) {
    // Cards leave during the parse, so a false answer can come after some were already handed
    // over.
    MimeBuilder builder(std::string_view(buffer, buffer ? length : 0), true, &take);
    return mime_parse(builder) == 0;
}

bool ParseMime(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card) {
    std::vector<std::unique_ptr<VCardObject>> cards;
    const bool accepted = Parse(buffer, length, false, cards);
    card = cards.empty() ? nullptr : std::move(cards.front());
    return accepted;
}

bool ParseMime(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card,
               const MimeLineHandler& lines) {
    std::vector<std::unique_ptr<VCardObject>> cards;
    const bool accepted = Parse(buffer, length, false, cards, &lines);
    card = cards.empty() ? nullptr : std::move(cards.front());
    return accepted;
}

}  // namespace vcard
