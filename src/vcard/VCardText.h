#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text values of the card tree hold one 16-bit unit per byte; line feed and carriage return
// are kept as the line and paragraph separators.
namespace vcard {

inline constexpr char16_t kLineSeparator = u'\u2028';
inline constexpr char16_t kParagraphSeparator = u'\u2029';

// Bytes to units: each byte its own number, LF to U+2028, CR to U+2029, up to a zero byte.
std::u16string ToUnits(std::string_view bytes);
void AppendUnits(std::u16string& units, std::string_view bytes);
// Writes the units of `bytes` to `out`, which has room for one per byte, and answers how
// many there are: those before the first zero byte.
std::size_t WriteUnits(std::string_view bytes, char16_t* out);

// Units back to bytes: U+2028 to LF, U+2029 to CR, every other unit to its low byte.
std::string FromUnits(std::u16string_view units);

}  // namespace vcard
