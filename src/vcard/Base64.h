#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// Decodes base64 text of the standard alphabet. Line feed, space and tab are skipped (and,
// when `skipCarriageReturn` is set, carriage return too); any other byte outside the alphabet
// fails. "=" pads as zero bits, every complete group of four yields three bytes less the pads
// seen so far, an incomplete last group is dropped, and an empty result fails.
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text,
                                                       bool skipCarriageReturn = false);

// Appends the bytes as base64 of the standard alphabet with "=" padding, on one line.
void AppendBase64(std::string& out, std::span<const unsigned char> bytes);

}  // namespace vcard
