#pragma once

#include <string>
#include <string_view>

// The connection type an address gives an entry: "Modem" for a telephone number (digits and
// ",-( )&", the empty address included), "TCP/IP" for a network address or directory name
// (letters, digits, "." and "@"), empty for anything else. Works on the UTF-8 bytes, so any
// non-ASCII character fits neither.
std::string ClassifyConnectType(std::string_view address);

// The connection type of an entry with this address: as ClassifyConnectType, but empty when
// there is no address.
std::string ConnectTypeOfAddress(std::string_view address);
