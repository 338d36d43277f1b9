#include "vcard/MimeText.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcard {
namespace {

// Copies the bytes of [from, end) to `out` up to the first CR, LF or (for quoted-printable)
// "=", and answers where that stop is (end when there is none); `out` is moved past the copy.
// Sixteen bytes are looked at and copied together: `out` must never be ahead of `from` in a
// buffer as large as the input, so a whole block always fits.
const char* CopyToUnfoldStop(const char* from, const char* end, char*& out, bool quotedPrintable) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    // Without quoted-printable the "=" test looks for a line feed again.
    const __m128i equals = _mm_set1_epi8(quotedPrintable ? '=' : '\n');
    for (; end - from >= 16; from += 16, out += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)),
            _mm_cmpeq_epi8(block, equals));
        const int mask = _mm_movemask_epi8(found);
        if (mask) {
            const int stop = std::countr_zero(static_cast<unsigned>(mask));
            out += stop;
            return from + stop;
        }
    }
#endif
    while (from < end && !IsLineEndByte(*from) && !(quotedPrintable && *from == '=')) {
        *out++ = *from++;
    }
    return from;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Past the soft line breaks ("=" and a line end) at `p`.
const char* SkipSoftLineBreaks(const char* p, const char* end) {
    while (end - p >= 2 && p[0] == '=' && IsLineEndByte(p[1])) {
        p += 2;
        if (p < end && IsLineEndByte(*p) && *p != p[-1]) ++p;
    }
    return p;
}

}  // namespace

std::string_view UnfoldValue(std::string_view raw, bool quotedPrintable, bool escapedText,
                             std::string& storage) {
    // The text only shrinks, so it is written into room of the raw size.
    storage.resize(raw.size());
    char* out = storage.data();
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p < end) {
        // Plain runs are copied whole; only line ends and "=" need a look.
        p = CopyToUnfoldStop(p, end, out, quotedPrintable);
        if (p == end) break;
        const char c = *p++;
        if (IsLineEndByte(c)) {
            // A folded line: the line end goes; vCard 3.0 and 4.0 also drop the one blank.
            if (p < end && IsLineEndByte(*p) && *p != c) ++p;
            if (escapedText && p < end && IsBlank(*p)) ++p;
            continue;
        }
        // A "=" of quoted-printable.
        if (p < end && IsLineEndByte(*p)) {
            const char first = *p++;
            if (p < end && IsLineEndByte(*p) && *p != first) ++p;
            continue;  // soft line break
        }
        // Phones break lines inside a "=XX" too; its digits are joined across the breaks.
        const char* q = SkipSoftLineBreaks(p, end);
        const int high = q < end ? HexDigit(*q) : -1;
        if (high >= 0) q = SkipSoftLineBreaks(q + 1, end);
        const int low = high >= 0 && q < end ? HexDigit(*q) : -1;
        if (low >= 0) {
            *out++ = static_cast<char>(high * 16 + low);
            p = q + 1;
            continue;
        }
        *out++ = c;
    }
    storage.resize(static_cast<std::size_t>(out - storage.data()));
    return storage;
}

void AppendUnescaped(std::string& out, std::string_view text, bool escapedText) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char next = text[i + 1];
        if (next == ';') {
            out += ';';
        } else if (escapedText && (next == 'n' || next == 'N')) {
            out += '\n';
        } else if (escapedText && (next == ',' || next == '\\' || next == ':')) {
            out += next;
        } else {
            out += c;
            continue;
        }
        ++i;
    }
}

}  // namespace vcard
