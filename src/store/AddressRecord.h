#pragma once

#include <cstdint>
#include <string>

// One address-book entry in memory: one field per column of Table1, in column order.
struct AddressRecord {
    std::int32_t ID = 0;
    std::string Name;
    std::string Address;
    std::string ConnectType;
    bool Dynamic = false;
    bool SendVideo = false;
    bool RecvVideo = false;
    bool SendAudio = false;
    bool RecvAudio = false;
    std::string Notes;
    std::string Picture;
    std::string Bandwidth;

    bool operator==(const AddressRecord&) const = default;
};
