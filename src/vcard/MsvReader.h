#pragma once

#include "vcard/VCardObject.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vcard {

// Reads cards of the msv (bracketed) syntax from a buffer that need not be terminated.
// Answers true when the whole input was accepted, also after skipped faulty lines. `card`
// gets the first completed top-level card, or null; the others are deleted. The reader shows
// nothing; `messages`, when given, receives its first three errors as "<text> at line <n>".
// Throws CardTooLarge when the cards would take more memory than a CardBudget of the input
// allows.
bool ParseMsv(const char* buffer, std::size_t length, std::unique_ptr<VCardObject>& card,
              std::vector<std::string>* messages = nullptr);

}  // namespace vcard
