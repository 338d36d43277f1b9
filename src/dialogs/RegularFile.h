#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vcard {

// A regular file's whole contents, read without blocking on opening; nothing when it cannot be
// opened, is no regular file, is larger than `maxBytes`, or gives fewer bytes than its size.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           std::uintmax_t maxBytes);

}  // namespace vcard
