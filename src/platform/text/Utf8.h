#pragma once

#include <string>
#include <string_view>

// Text helpers shared by every layer. Texts inside the system are UTF-8; 8-bit text that
// comes from old files is taken as UTF-8 when it is valid and as Windows-1252 otherwise.
namespace platform::text {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Converts Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number.
std::string FromWindows1252(std::string_view bytes);

// Converts ISO-8859-1 bytes to UTF-8 (each byte is the code point of the same number).
std::string FromLatin1(std::string_view bytes);

// UTF-8 as it stands when valid, otherwise read as Windows-1252.
std::string FromLegacy8Bit(std::string_view bytes);

// Full Unicode case folding of UTF-8 text, for comparisons that ignore case. Invalid input
// is first read as Windows-1252.
std::string FoldCase(std::string_view utf8);

// Case-insensitive equality and prefix test by Unicode case folding.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// The number of characters (code points) of UTF-8 text; invalid bytes count one each.
std::size_t CharacterCount(std::string_view utf8);

// The first `count` characters of UTF-8 text, never cutting a character in two.
std::string_view LeftCharacters(std::string_view utf8, std::size_t count);

// The longest start of UTF-8 text that has at most `maxBytes` bytes and does not end inside a
// character. It backs up at most three bytes, the most a character continues, so text that is
// not UTF-8 is cut where the bound falls and never to nothing.
std::string_view LeftBytes(std::string_view utf8, std::size_t maxBytes);

}  // namespace platform::text
