#pragma once

#include <string>
#include <string_view>

// When two entries are the same person at the same address, as an import and the call log's
// Add decide it: the names are equal in the address list's order (case ignored, accents
// counting), and so are the addresses by their kind: e-mail addresses (with "@") ignoring case,
// telephone numbers (digits and ",-( )&+") by their digits, any other address exactly, each
// without the blanks around it.

// A text equal for exactly the addresses that count as the same.
std::string AddressIdentity(std::string_view address);

bool SameAddress(std::string_view a, std::string_view b);
bool SameName(std::string_view a, std::string_view b);
inline bool SameEntry(std::string_view nameA, std::string_view addressA, std::string_view nameB,
                      std::string_view addressB) {
    return SameName(nameA, nameB) && SameAddress(addressA, addressB);
}
