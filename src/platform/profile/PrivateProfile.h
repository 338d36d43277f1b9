#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Private-profile (INI) files with the Windows semantics the settings rely on. A file name
// without a directory lives in platform::ConfigurationDirectory(). Section and key names are
// compared without regard to case; blanks around keys and values are ignored, and a value in
// matching double quotes is read without them. Lengths count UTF-8 characters.
namespace platform {

// Copies the value of `key` in `section` of `file` into `returned`, or `defaultValue` when the
// file, the section or the key is absent. At most `size` - 1 characters arrive (none when `size`
// is 0), never a part of a character. Answers the number of characters copied.
std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string& returned,
                                    std::size_t size, const std::filesystem::path& file);

// The bytes of `file` as GetPrivateProfileString reads them, for looking up several keys with
// one read: nothing when the file is missing or cannot be read (reported once, as there).
std::optional<std::string> ReadPrivateProfile(const std::filesystem::path& file);

// GetPrivateProfileString on bytes ReadPrivateProfile gave (nothing: every key is absent).
std::size_t FindPrivateProfileString(const std::optional<std::string>& bytes,
                                     std::string_view section, std::string_view key,
                                     std::string_view defaultValue, std::string& returned,
                                     std::size_t size);

// Sets `key` in `section` of `file` to `value`: the file and the section are created when
// missing, a missing key is added at the end of its section, an existing key's value is replaced
// in place, and every other line is kept byte for byte. The file is replaced atomically under a
// lock shared with other processes, so concurrent writers never lose each other's keys. Answers
// false, leaving the file as it was, when the file cannot be written or when a name or the value
// holds a line break or NUL (which would add lines of its own), a key holds "=" or a section
// holds "]".
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

}  // namespace platform
