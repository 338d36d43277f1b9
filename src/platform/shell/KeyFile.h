#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shell {

// A file of the desktop's key-file format (.desktop entries, mimeapps.list, mimeinfo.cache):
// [Group] headers, Key=Value lines, '#' comments. The first occurrence of a group or key
// counts; keys with a locale ("Name[de]") are kept under their full name.
class KeyFile {
  public:
    // Nothing when the file cannot be read.
    static std::optional<KeyFile> Read(const std::filesystem::path& file);
    static KeyFile Parse(std::string_view text);

    bool HasGroup(std::string_view group) const;
    // The value as written, blanks around it removed.
    std::optional<std::string> Raw(std::string_view group, std::string_view key) const;
    // A string value with its escapes (\s \n \t \r \\) resolved.
    std::optional<std::string> String(std::string_view group, std::string_view key) const;
    // A list value: the entries between semicolons, empty ones left out.
    std::vector<std::string> List(std::string_view group, std::string_view key) const;

  private:
    using Group = std::map<std::string, std::string, std::less<>>;
    std::map<std::string, Group, std::less<>> m_groups;
};

}  // namespace platform::shell
