#pragma once

#include <cstdint>
#include <string>

class CControlEvents;

namespace events {

// What a page's Call hands the host for a listed user: audio and video both ways.
struct CallRequest {
    std::string name;
    std::string address;
    std::string connectType;
    std::int16_t bandwidth = 0;
};

// Asks the host whether the address is valid for the connection type and, when it is, calls
// the user through it; otherwise shows "Not a valid address!" owned by `owner`, as it does
// without a host. Answers whether the call was handed to the host.
bool CallVerifiedAddress(CControlEvents* events, const CallRequest& call,
                         const void* owner = nullptr);

}  // namespace events
