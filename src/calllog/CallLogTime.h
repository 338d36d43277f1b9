#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace calllog {

// When a call was placed, as the host keeps it in a record's Reserved1: the local date and
// time as "YYYY-MM-DD HH:MM:SS".
std::string FormatCallTime(std::time_t when);

struct CallTime {
    std::string date;  // "YYYY-MM-DD"
    std::string time;  // "HH:MM:SS"
};

// The date and time of a Reserved1 that holds exactly that form, with a month, day, hour,
// minute and second in range; nothing for any other text, which other writers may put there.
std::optional<CallTime> ParseCallTime(std::string_view reserved1);

}  // namespace calllog
