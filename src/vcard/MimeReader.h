#pragma once

#include "vcard/VCardObject.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vcard {

// Reads vCard text ("BEGIN:VCARD" ... "END:VCARD"; version 2.1, and the cards of 3.0 and 4.0)
// from a buffer that need not be terminated. Answers true when the whole input was accepted,
// also after skipped faulty lines. `card` gets the first completed top-level card, or null;
// the others are deleted. The first three errors of a parse are shown in message boxes
// through platform::ShowMessageBox, as "<text> at line <n>". Every parse below throws
// CardTooLarge when its cards would take more memory than a CardBudget of the input allows.
bool ParseMime(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card);

// One property line of the first top-level card as it stands in the file, for a caller that
// applies the card's own text rules once the whole card is known. The views live as long as
// the parse.
struct MimeLine {
    std::string_view name;                         // as written
    std::span<const std::string_view> parameters;  // as written, folds joined
    std::string_view value;  // folds and quoted-printable soft line breaks still in it
    bool quotedPrintable;
    bool base64;
};
using MimeLineHandler = std::function<void(const MimeLine& line)>;

// ParseMime that also hands each property line of the first top-level card to `lines` (the
// lines of agent cards inside it are not among them).
bool ParseMime(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card,
               const MimeLineHandler& lines);

// The same parse, keeping every completed top-level card in file order.
bool ParseMimeCards(const char* buffer, std::size_t length,
                    std::vector<std::unique_ptr<VCardObject>>& cards);

// The same parse, handing every completed top-level card to `take` as soon as it is complete,
// in file order, so that a caller that deals with one card at a time keeps no others.
using CardHandler = std::function<void(std::unique_ptr<VCardObject> card)>;
bool ParseMimeEach(const char* buffer, std::size_t length, const CardHandler& take);

}  // namespace vcard
