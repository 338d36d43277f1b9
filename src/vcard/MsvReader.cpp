/*
 * Lets msv_parse drive one builder, then hands out the first completed card and the messages
 * whether or not the input was accepted.
 */
#include "vcard/MsvReader.h"

#include "MsvGrammar.hpp"
#include "vcard/MsvBuilder.h"

namespace vcard {

bool ParseMsv(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card,
              std::vector<std::string>* messages) {
    // A null buffer is read as empty input, whatever `length` says.
    MsvBuilder builder(std::string_view(buffer, buffer ? length : 0));
    const bool accepted = msv_parse(builder) == 0;
    card = builder.TakeFirstCard();
    if (messages) *messages = builder.Messages().Texts();
    return accepted;
}

}  // namespace vcard
