/*
 * Converts a Guid to and from its 38-character braced text. Parsing checks the frame and the
 * dashes first, then reads each hex group at a fixed offset, and any bad character ends it with no
 * result.
 */
#include "platform/automation/Guid.h"

#include <cstdio>

namespace automation {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`; false on any other character.
bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint32_t& out) {
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1 * 16 + 15 = 31. Eight
    // digits just fill the 32 bits, and the caller must make sure they lie inside the text.
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[pos + i]);
        if (v < 0) return false;
        out = out * 16 + static_cast<std::uint32_t>(v);
    }
    return true;
}

}  // namespace

std::optional<Guid> ParseGuid(std::string_view text) {
    // The length is tested first because front(), back() and all the fixed offsets below rely on
    // it.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    for (std::size_t dash : {9u, 14u, 19u, 24u}) {
        if (text[dash] != '-') return std::nullopt;
    }
    Guid guid;
    std::uint32_t value = 0;
    if (!ReadHex(text, 1, 8, value)) return std::nullopt;
    guid.data1 = value;
    if (!ReadHex(text, 10, 4, value)) return std::nullopt;
    guid.data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 15, 4, value)) return std::nullopt;
    guid.data3 = static_cast<std::uint16_t>(value);
    // Where each byte's two digits start; the step from 22 to 25 passes over the dash at 24.
    static constexpr std::size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytes[i], 2, value)) return std::nullopt;
        guid.data4[i] = static_cast<std::uint8_t>(value);
    }
    return guid;
}

std::string ToString(const Guid& g) {
    // 38 characters and the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                  g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

}  // namespace automation
