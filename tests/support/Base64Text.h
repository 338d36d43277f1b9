/*
 * Turns each three bytes into 24 bits and writes them as four characters of six bits, without line
 * breaks.
 */
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// Standard base64 with "=" padding, for writing the inline pictures of vCard fixtures.
inline std::string Base64Text(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps bytes from 0x80 up from turning negative. A lone "M" gives 0x4D0000, so
        // indexes 19 and 16, and the result "TQ==".
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
    }
    return out;
}

}  // namespace testing_support
