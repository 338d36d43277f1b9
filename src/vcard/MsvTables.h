#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vcard {

// How a property line of the msv syntax is stored.
enum class MsvPropertyKind { Plain, Address, Name, Organization, Agent };

struct MsvPropertyName {
    std::string_view written;
    std::string_view name;
    MsvPropertyKind kind;
};

// The property table of the msv syntax; the row of a written name (any case), or -1.
int FindMsvProperty(std::string_view word);
const MsvPropertyName& MsvProperty(int row);
// The part names of a multi-part property, in order.
std::span<const std::string_view> MsvParts(MsvPropertyKind kind);

// The known flag names; the row of a written flag (any case), or -1. Each row's name is the
// flag's fixed name.
int FindFlag(std::string_view word);
std::string_view FlagName(int row);

// A line's group path holds at most 255 bytes and each of its names at most 127; a line
// with a longer path is dropped. This also bounds how deep part nodes nest.
bool FitsGroupLimits(std::string_view path);

// ASCII comparisons that ignore case, as the readers match keywords.
inline bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Keywords are mostly written as the table writes them: eight bytes that are equal as
    // they stand are passed over at once.
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) break;
    }
    for (; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        // Bytes that are equal as they stand need no folding; otherwise they must be the two
        // cases of one letter.
        if (x == y) continue;
        const unsigned char lower = x | 0x20;
        if (lower != (y | 0x20) || lower < 'a' || lower > 'z') return false;
    }
    return true;
}

inline bool StartsWithAsciiIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsAsciiIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace vcard
