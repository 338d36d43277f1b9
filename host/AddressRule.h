#pragma once

#include <string_view>

// The demo host's own test of an address for a connection type: for "Modem" (and "MOD", as the
// call log keeps it) a telephone number (digits with the usual punctuation, at least one
// digit); for "TCP/IP" and "TCP" an IPv4 address in dotted decimals or a host name. Any other
// type is not valid.
bool IsUsableAddress(std::string_view address, std::string_view connectType);
