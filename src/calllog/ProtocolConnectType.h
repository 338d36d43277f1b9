#pragma once

#include <string>
#include <string_view>

// The connection type that a call log record's protocol implies, for an entry of the address
// book: "TCP/IP" for the network protocols the host writes ("TCP", "IP", "UDP", "H.323" and
// their beginnings, in any case), "Modem" for "Modem", "PSTN", "POTS" and "ISDN" (and theirs);
// for any other protocol, the type the address itself gives (ConnectTypeOfAddress).
std::string ConnectTypeOfProtocol(std::string_view protocol, std::string_view address);
