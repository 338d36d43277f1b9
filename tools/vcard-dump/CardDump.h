#pragma once

#include "vcard/VCardObject.h"

#include <string>
#include <string_view>

namespace vcard_dump {

// One line per property of the walk from the card's body: two spaces per nesting level, the
// name without the fixed prefix, then each value as " TYPE", " TYPE=TEXT" for text (the
// units' bytes, with \n, \r and \\ for line feed, carriage return and backslash) or
// " TYPE=N bytes" for bytes.
std::string DumpWalk(const vcard::VCardObject& card);

// Reads the bytes as the drop import does (the file's encoding, msv first, then mime) and reports,
// line by line, "result: ok" or "result: failed", a "message: TEXT" line per message of the reader
// whose result it is, and the walk of the first card. The mime reader's messages are collected, no
// box is shown. `accepted`, when given, tells whether a reader accepted the file.
std::string DumpFile(std::string_view fileBytes, bool* accepted = nullptr);

// The entry a drop of the file would add, as the same result and message lines, then for an
// accepted file "Name:", "Address:", "Connect Type:", "Notes:" and "Picture:", each followed
// by a blank and the value (\r, \n and \\ for CR, LF and backslash) or by nothing when the
// value is empty; the picture as its format and size ("jpeg 20480 bytes"). `accepted`, when
// given, tells whether a reader accepted the file.
std::string DumpEntry(std::string_view fileBytes, bool* accepted = nullptr);

}  // namespace vcard_dump
