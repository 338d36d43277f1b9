#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vcard {

// The most that is read of one dropped vCard file; a larger one is refused as too large.
constexpr std::uintmax_t kMaxDroppedFileBytes = 256 * 1024 * 1024;

// The bytes of a dropped file as the readers take them: a UTF-8 byte-order mark is left out,
// and a UTF-16 file (either byte order, with or without a mark) becomes UTF-8 in `storage`.
// Any other file is answered as it stands.
std::string_view FileTextForReaders(std::string_view bytes, std::string& storage);

}  // namespace vcard
