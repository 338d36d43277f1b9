#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

// The command lines of the timing programs: --help answered before any work is done, counts
// read strictly, so a word is never taken as 0 users and no run starts on a mistyped line.
namespace bench_support {

inline bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

// A whole number from `low` to `high`, in digits only; nothing for anything else.
inline std::optional<int> Number(const char* text, int low, int high) {
    const std::string_view digits = text;
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int value = std::atoi(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

inline int Help(const char* usage) {
    std::fputs(usage, stdout);
    return 0;
}

inline int UsageError(const char* usage) {
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace bench_support
