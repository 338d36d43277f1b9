/*
 * Converts between base64 text and bytes. Decoding looks each character up in a table built at
 * compile time, gathers four six-bit codes into a 24-bit group and takes up to three bytes from
 * it. Encoding does the reverse, into a string that is grown once to its final length.
 */
#include "vcard/Base64.h"

#include <array>

namespace vcard {
namespace {

// These markers lie outside the data codes 0 to 63, so a single lookup tells data, padding,
// skipped and invalid bytes apart.
constexpr int kSkip = -2;
constexpr int kInvalid = -1;
constexpr int kPad = 64;

constexpr std::array<signed char, 256> MakeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = kInvalid;
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = static_cast<signed char>(i);
        table['a' + i] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<signed char>(52 + i);
    table['+'] = 62;
    table['/'] = 63;
    table['='] = kPad;
    table['\n'] = kSkip;
    table[' '] = kSkip;
    table['\t'] = kSkip;
    return table;
}

constexpr std::array<signed char, 256> kTable = MakeTable();

}  // namespace

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text,
                                                       bool skipCarriageReturn) {
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    unsigned group = 0;
    int symbols = 0;
    std::size_t pads = 0;
    for (const char c : text) {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        int code = kTable[static_cast<unsigned char>(c)];
        if (code == kInvalid && skipCarriageReturn && c == '\r') code = kSkip;
        if (code == kSkip) continue;
        if (code == kInvalid) return std::nullopt;
        if (code == kPad) {
            ++pads;
            code = 0;
        }
        group = (group << 6) | static_cast<unsigned>(code);
        if (++symbols < 4) continue;
        const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16),
                                        static_cast<unsigned char>(group >> 8),
                                        static_cast<unsigned char>(group)};
        // The pads are counted over the whole text: "TQ==" has two and keeps one byte, and from
        // the third pad on a group yields nothing.
        const std::size_t keep = pads >= 3 ? 0 : 3 - pads;
        out.insert(out.end(), bytes, bytes + keep);
        group = 0;
        symbols = 0;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

void AppendBase64(std::string& out, std::span<const unsigned char> bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t start = out.size();
    // Each started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + start;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Bytes missing from the last group stay zero bits: the single byte 0x4D gives 0x4D0000,
        // written as "TQ==".
        unsigned value = static_cast<unsigned>(bytes[i]) << 16;
        if (left > 1) value |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (left > 2) value |= bytes[i + 2];
        *to++ = kAlphabet[(value >> 18) & 63];
        *to++ = kAlphabet[(value >> 12) & 63];
        *to++ = left > 1 ? kAlphabet[(value >> 6) & 63] : '=';
        *to++ = left > 2 ? kAlphabet[value & 63] : '=';
    }
}

}  // namespace vcard
