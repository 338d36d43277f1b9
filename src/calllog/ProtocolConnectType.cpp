/*
 * Picks a connection type from a call's protocol text, falling back on the address when no known
 * name fits.
 */
#include "calllog/ProtocolConnectType.h"

#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"
#include "store/ConnectType.h"

namespace {

// A protocol field holds at most three characters, so the host's texts arrive cut.
bool Names(std::string_view protocol, std::string_view full) {
    // An empty text would be a prefix of every name, so it is refused.
    return !protocol.empty() && protocol.size() <= full.size() &&
           platform::text::EqualsIgnoreCase(protocol, full.substr(0, protocol.size()));
}

}  // namespace

std::string ConnectTypeOfProtocol(std::string_view protocol, std::string_view address) {
    const std::string_view text = platform::text::Trim(protocol, " \t");
    // Network names go first: "I" fits "IP" before "ISDN" is tried, while "ISD" is longer than
    // "IP" and reaches Modem.
    for (const std::string_view network : {"TCP/IP", "IP", "UDP", "H.323", "H323"}) {
        if (Names(text, network)) return "TCP/IP";
    }
    for (const std::string_view line : {"Modem", "PSTN", "POTS", "ISDN"}) {
        if (Names(text, line)) return "Modem";
    }
    return ConnectTypeOfAddress(address);
}
