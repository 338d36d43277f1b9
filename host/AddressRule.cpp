/*
 * Judges an address by its spelling alone, with no lookup or connection. The connection type picks
 * the test: the telephone check for modems, and for TCP/IP the IPv4 check first, then the host
 * name check.
 */
#include "AddressRule.h"

namespace {

bool IsPhoneNumber(std::string_view address) {
    bool digit = false;
    for (char c : address) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (std::string_view(" +-()#*,./").find(c) == std::string_view::npos)
            return false;
    }
    // Punctuation alone is not enough: "()-" gets through the loop but is refused here.
    return digit;
}

bool IsIpv4(std::string_view address) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = address.find('.', start);
        // For the last part end is npos; the huge count that end - start then gives is cut by
        // substr to what remains.
        const std::string_view part = address.substr(start, end - start);
        // "0" passes but "01" does not, and three digits at most keep value within 999.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts == 4;
}

bool IsHostName(std::string_view address) {
    if (address.empty() || address.size() > 253) return false;
    bool allDigitsAndDots = true;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = address.find('.', start);
        const std::string_view label = address.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label) {
            const bool digit = c >= '0' && c <= '9';
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!digit && !letter && c != '-') return false;
            if (!digit) allDigitsAndDots = false;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Dotted digits that are not an IPv4 address are not a host name either.
    return !allDigitsAndDots;
}

}  // namespace

bool IsUsableAddress(std::string_view address, std::string_view connectType) {
    // The call log keeps "MOD" and "TCP", so a call again from there is judged the same way.
    if (connectType == "Modem" || connectType == "MOD") return IsPhoneNumber(address);
    if (connectType == "TCP/IP" || connectType == "TCP")
        return IsIpv4(address) || IsHostName(address);
    return false;
}
