/*
 * Sorts an address into a connection type by its characters alone, without parsing it.
 */
#include "store/ConnectType.h"

#include <algorithm>

namespace {

constexpr std::string_view kModemCharacters = "0123456789,-( )&";
constexpr std::string_view kTcpCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.@";

bool AllOf(std::string_view text, std::string_view characters) {
    return std::all_of(text.begin(), text.end(), [characters](char c) {
        return characters.find(c) != std::string_view::npos;
    });
}

}  // namespace

std::string ClassifyConnectType(std::string_view address) {
    // Digits fit both sets, so the order decides: "5551234" is a modem number, while "12.5" fails
    // on the dot and becomes TCP/IP.
    if (AllOf(address, kModemCharacters)) return "Modem";
    if (AllOf(address, kTcpCharacters)) return "TCP/IP";
    return {};
}

std::string ConnectTypeOfAddress(std::string_view address) {
    // AllOf is true of an empty text, which would otherwise come out as "Modem".
    return address.empty() ? std::string() : ClassifyConnectType(address);
}
