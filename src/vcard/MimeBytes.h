#pragma once

#include "vcard/MsvTables.h"

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The byte tests and scans that the mime lexer and the mime builder share.
namespace vcard {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsLineEndByte(char c) { return c == '\r' || c == '\n'; }

// platform::text::Trim with the blanks " \t", as a plain loop: the readers trim several short
// texts on every line, and the general form looks each byte up in the set with a call.
inline std::string_view Trim(std::string_view text) {
    // Most texts have no blank at either end.
    if (text.empty()) return {};
    if (!IsBlank(text.front()) && !IsBlank(text.back())) return text;
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    if (first == last) return {};
    while (IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The first `a` or `b` in [from, end), or end. Sixteen bytes are looked at together, never
// past the end.
inline const char* FindEither(const char* from, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)));
        if (mask) return from + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (from < end && *from != a && *from != b) ++from;
    return from;
}

// The first `c` in `text`, or npos: string_view::find with the scan above, as the texts of a
// line are short and a call to memchr costs more than looking at them.
inline std::size_t FindByte(std::string_view text, char c) {
    const char* const end = text.data() + text.size();
    const char* const at = FindEither(text.data(), end, c, c);
    return at == end ? std::string_view::npos : static_cast<std::size_t>(at - text.data());
}

// True for the encodings that name base64 ("BASE64" and "B", in any case).
inline bool IsBase64Encoding(std::string_view value) {
    return EqualsAsciiIgnoreCase(value, "BASE64") || EqualsAsciiIgnoreCase(value, "B");
}

}  // namespace vcard
