#pragma once

#include <cstdint>
#include <string>

// One record of call.log as read for display; texts are UTF-8.
struct CallLogRecord {
    std::int32_t RecordId = 0;
    std::string Name;
    std::string Address;
    std::string Reserved1;
    std::string Reserved2;
    std::string Protocol;
    std::uint16_t Deleted = 0;
    std::uint32_t Reserved4 = 0;

    bool operator==(const CallLogRecord&) const = default;
};
