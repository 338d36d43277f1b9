/*
 * Turns a time into a 19-character local date and time text, and splits such a text back into its
 * two halves. Parsing tests the length before it indexes any separator or digit, so no read passes
 * the end of the text.
 */
#include "calllog/CallLogTime.h"

namespace calllog {
namespace {

// The number of `count` digits at `at`, or -1 when any of them is no digit.
int Number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        // The -1 lies below every lower bound the parser checks, so a non-digit fails the same
        // test as a number out of range.
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

std::string FormatCallTime(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

std::optional<CallTime> ParseCallTime(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // Leap seconds read as 60.
    if (Number(text, 0, 4) < 0 || !InRange(Number(text, 5, 2), 1, 12) ||
        !InRange(Number(text, 8, 2), 1, 31) || !InRange(Number(text, 11, 2), 0, 23) ||
        !InRange(Number(text, 14, 2), 0, 59) || !InRange(Number(text, 17, 2), 0, 60))
        return std::nullopt;
    // "2024-05-31 08:15:00" gives "2024-05-31" and "08:15:00"; the blank at index 10 is dropped.
    return CallTime{std::string(text.substr(0, 10)), std::string(text.substr(11))};
}

}  // namespace calllog
