/*
 * Converts between byte strings and the 16-bit units that text values are kept in, swapping LF and
 * CR for the separators on the way in and back again on the way out. WriteUnits does the work into
 * a caller's buffer; AppendUnits makes room in a string for it, and ToUnits starts from an empty
 * one. With SSE2, blocks of sixteen and then eight bytes go first, and the plain loop finishes
 * what they leave, so it alone finds the zero byte that ends the text.
 */
#include "vcard/VCardText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vcard {

std::size_t WriteUnits(std::string_view bytes, char16_t* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: widen, then put the separators where LF and CR stand.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lineFeed = _mm_set1_epi16('\n');
    const __m128i carriageReturn = _mm_set1_epi16('\r');
    const __m128i lineSeparator = _mm_set1_epi16(static_cast<short>(kLineSeparator));
    const __m128i paragraphSeparator = _mm_set1_epi16(static_cast<short>(kParagraphSeparator));
    // Swaps by mask, without branches: a compare fills each matching unit with ones, the andnot
    // clears those units and the or puts the separator there.
    const auto separate = [&](__m128i units) {
        const __m128i isLineFeed = _mm_cmpeq_epi16(units, lineFeed);
        const __m128i isCarriageReturn = _mm_cmpeq_epi16(units, carriageReturn);
        units = _mm_or_si128(_mm_andnot_si128(isLineFeed, units),
                             _mm_and_si128(isLineFeed, lineSeparator));
        return _mm_or_si128(_mm_andnot_si128(isCarriageReturn, units),
                            _mm_and_si128(isCarriageReturn, paragraphSeparator));
    };
    const __m128i lineFeedByte = _mm_set1_epi8('\n');
    const __m128i carriageReturnByte = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // A block with a zero byte is left to the loop below, which stops there.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero))) break;
        // Most blocks hold no line end: they are only widened.
        const bool lineEnds = _mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(block, lineFeedByte), _mm_cmpeq_epi8(block, carriageReturnByte)));
        const __m128i low = _mm_unpacklo_epi8(block, zero);
        const __m128i high = _mm_unpackhi_epi8(block, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lineEnds ? separate(low) : low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), lineEnds ? separate(high) : high);
    }
    // Then eight at a time; the last eight may overlap units already written, with the same
    // values.
    while (size >= 8 && i < size) {
        // With 21 bytes the first loop leaves i at 16; eight more would pass the end, so the block
        // starts at 13 and writes units 13 to 20.
        const std::size_t at = i + 8 <= size ? i : size - 8;
        const __m128i block = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + at));
        // The load fills the low eight bytes and zeroes the upper eight, which would match every
        // time; the mask drops them.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)) & 0xFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         separate(_mm_unpacklo_epi8(block, zero)));
        i = at + 8;
    }
#endif
    for (; i < size; ++i) {
        // Read through an unsigned pointer, so byte 0xE9 becomes U+00E9 and is not sign-extended
        // to 0xFFE9.
        const char16_t byte = in[i];
        // A zero byte ends the text.
        if (byte == 0) return i;
        out[i] = byte == '\n' ? kLineSeparator : byte == '\r' ? kParagraphSeparator : byte;
    }
    return size;
}

void AppendUnits(std::u16string& units, std::string_view bytes) {
    const std::size_t start = units.size();
    // Grown for the longest result, then cut to what was written: five bytes whose third is zero,
    // added to three units, give 8 and then 5.
    units.resize(start + bytes.size());
    units.resize(start + WriteUnits(bytes, units.data() + start));
}

std::u16string ToUnits(std::string_view bytes) {
    std::u16string units;
    AppendUnits(units, bytes);
    return units;
}

std::string FromUnits(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(units.size());
    for (const char16_t unit : units) {
        if (unit == kLineSeparator) {
            bytes += '\n';
        } else if (unit == kParagraphSeparator) {
            bytes += '\r';
        } else {
            bytes += static_cast<char>(unit & 0xFF);
        }
    }
    return bytes;
}

}  // namespace vcard
