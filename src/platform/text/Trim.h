#pragma once

#include <string_view>

namespace platform::text {

// `text` without the leading and trailing characters listed in `blanks`. Each format names the
// blanks it allows: an INI line only spaces and tabs, a typed keyword any white space.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// `text` without the trailing characters listed in `blanks`.
constexpr std::string_view TrimRight(std::string_view text, std::string_view blanks) {
    const auto last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace platform::text
