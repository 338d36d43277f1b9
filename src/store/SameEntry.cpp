/*
 * Turns an address into a key whose prefix names its kind, so that comparing two addresses is
 * comparing two strings and different kinds never match.
 */
#include "store/SameEntry.h"

#include "platform/text/Collation.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"

#include <algorithm>

namespace {

constexpr std::string_view kPhoneCharacters = "0123456789,-( )&+";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string AddressIdentity(std::string_view address) {
    const std::string_view text = platform::text::Trim(address, " \t");
    if (text.find('@') != std::string_view::npos) return "e:" + platform::text::FoldCase(text);
    // A digit is required as well, or texts of punctuation alone would all become the same empty
    // number.
    const bool phone = std::any_of(text.begin(), text.end(), IsDigit) &&
                       text.find_first_not_of(kPhoneCharacters) == std::string_view::npos;
    if (phone) {
        // "+1 (555) 010-20" and "155501020" both become "p:155501020".
        std::string digits = "p:";
        std::copy_if(text.begin(), text.end(), std::back_inserter(digits), IsDigit);
        return digits;
    }
    return "x:" + std::string(text);
}

bool SameAddress(std::string_view a, std::string_view b) {
    return AddressIdentity(a) == AddressIdentity(b);
}

bool SameName(std::string_view a, std::string_view b) {
    return platform::text::CollateCompare(a, b) == 0;
}
