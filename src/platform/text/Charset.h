#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions of text in the character sets that files name, through ICU's converters.
namespace platform::text {

// The bytes read in the named character set (any name or alias ICU knows, in any case), as
// UTF-8; bytes that the set does not map become U+FFFD. Nothing when ICU has no converter of
// that name.
std::optional<std::string> DecodeCharset(std::string_view bytes, std::string_view charset);

// UTF-16 bytes in the given order, as UTF-8; an unpaired surrogate or a last odd byte becomes
// U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian);

// True when the UTF-8 text holds a character of the Han, Hiragana, Katakana or Hangul script
// and no letter of another script (blanks, digits and punctuation belong to none).
bool IsWrittenInCjkScript(std::string_view utf8);

}  // namespace platform::text
