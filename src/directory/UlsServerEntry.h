#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// One server of "uls.dat", field for field as a 264-byte record holds it. ServerName is UTF-8
// and always zero-terminated within its 256 bytes.
struct UlsServerEntry {
    char ServerName[256];
    std::uint16_t Port;
    std::uint16_t Reserved16;
    std::uint32_t Reserved32;

    std::string_view Name() const { return {ServerName, strnlen(ServerName, sizeof ServerName)}; }
    // Servers of the Four11 directory stay in the list, but neither page searches them.
    bool IsFour11() const { return Name().find("four11") != std::string_view::npos; }
};
