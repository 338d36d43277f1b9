/*
 * Checks, repairs, folds and cuts UTF-8 text. SequenceLength holds the rules of well-formed UTF-8,
 * and the validity test, the counting and LeftCharacters all step through text with it.
 * FromLegacy8Bit is the entry for text of uncertain encoding: it keeps valid UTF-8 and reads the
 * rest as Windows-1252, so that FoldCase can give ICU valid input. The comparisons that ignore
 * case build on FoldCase, with a shortcut for ASCII.
 */
#include "platform/text/Utf8.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <array>
#include <cstdint>
#include <memory>

namespace platform::text {
namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // `i` must lie inside the text; only the continuation bytes after it are checked against the
    // end.
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    const auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Writes at most three bytes, so `cp` must not exceed U+FFFF; the single-byte sets converted here
// stay well below that. U+20AC becomes E2 82 AC.
void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Code points of bytes 0x80 to 0x9F in Windows-1252; 0 marks the five undefined bytes.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // ASCII, the common case, needs none of the sequence rules.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        char32_t cp = c;
        // The five undefined bytes keep their own value, so 0x81 becomes the control character
        // U+0081 and no input is refused.
        if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
        AppendCodePoint(out, cp);
    }
    return out;
}

std::string FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) AppendCodePoint(out, static_cast<unsigned char>(ch));
    return out;
}

std::string FromLegacy8Bit(std::string_view bytes) {
    // The choice is made for the whole text: one bad byte has the valid sequences reread too. C3
    // A9 E9 becomes "Ã©é", not "éé".
    return IsValidUtf8(bytes) ? std::string(bytes) : FromWindows1252(bytes);
}

std::string FoldCase(std::string_view utf8) {
    const std::string valid = FromLegacy8Bit(utf8);
    if (IsAscii(valid)) {
        std::string out = valid;
        for (char& ch : out) ch = AsciiLower(ch);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCaseMap, CaseMapCloser> map(
        ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    // When ICU fails, the text comes back valid but with its case unchanged.
    if (U_FAILURE(status)) return valid;
    // Folding can triple the length: U+0390 takes two bytes and folds to three code points of two
    // bytes each.
    std::string out(valid.size() * 3 + 4, '\0');
    const int32_t length =
        ucasemap_utf8FoldCase(map.get(), out.data(), static_cast<int32_t>(out.size()), valid.data(),
                              static_cast<int32_t>(valid.size()), &status);
    if (U_FAILURE(status)) return valid;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // ASCII folds byte for byte, so the common case needs neither copies nor ICU.
    if (IsAscii(a) && IsAscii(b)) {
        // Lengths may be compared only because both are ASCII. Elsewhere folding changes them: "ß"
        // equals "ss", which is why one non-ASCII side is enough to take the path through
        // FoldCase.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
        }
        return true;
    }
    return FoldCase(a) == FoldCase(b);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    // The match is made on folded text, so the prefix's length is no offset into `text`: "STRASS"
    // is a prefix of "Straße".
    return FoldCase(text).starts_with(FoldCase(prefix));
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    // Counts code points, so a letter followed by a combining accent is two. An ill-formed byte
    // counts as one, which also keeps the loop moving.
    for (std::size_t i = 0; i < utf8.size(); ++count) {
        const std::size_t n = SequenceLength(utf8, i);
        i += n == 0 ? 1 : n;
    }
    return count;
}

std::string_view LeftCharacters(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    // Steps exactly as CharacterCount does, so both agree on ill-formed text. The result is a view
    // into the caller's bytes.
    for (std::size_t taken = 0; i < utf8.size() && taken < count; ++taken) {
        const std::size_t n = SequenceLength(utf8, i);
        i += n == 0 ? 1 : n;
    }
    return utf8.substr(0, i);
}

std::string_view LeftBytes(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
    };
    // Moves back while the first byte left out is a continuation byte, at most three steps, as a
    // sequence has no more of them. For "a€" (61 E2 82 AC) and a limit of 3, the cut goes from 3
    // to 1 and leaves "a".
    std::size_t cut = maxBytes;
    while (cut > 0 && maxBytes - cut < 3 && continues(cut)) --cut;
    // Still on a continuation byte means there is no well-formed sequence to spare, so the cut
    // falls at the limit itself.
    return utf8.substr(0, continues(cut) ? maxBytes : cut);
}

}  // namespace platform::text
