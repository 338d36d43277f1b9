#pragma once

#include "vcard/MimeBytes.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The text rules of the mime syntax's values, shared by the reader and the entry import.
namespace vcard {

// The value's text with folds and quoted-printable soft line breaks undone and quoted-printable
// decoded, written to `storage`. `escapedText` (vCard 3.0 and 4.0) also drops the one blank
// that starts a folded line.
std::string_view UnfoldValue(std::string_view raw, bool quotedPrintable, bool escapedText,
                             std::string& storage);

// Appends `text` with its escapes undone: always "\;", and for escaped texts also "\n",
// "\N", "\,", "\\" (and "\:" that some writers use). Other backslashes stay as they are.
void AppendUnescaped(std::string& out, std::string_view text, bool escapedText);

// The end of the part that starts at `from`: the next ";" that no backslash escapes.
inline std::size_t PartEnd(std::string_view text, std::size_t from) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin + std::min(from, text.size());
    while (true) {
        p = FindEither(p, end, ';', '\\');
        if (p == end || *p == ';') return static_cast<std::size_t>(p - begin);
        // A backslash escapes the byte after it.
        p += 2;
        if (p >= end) return text.size();
    }
}

}  // namespace vcard
