#pragma once

#include <string>

namespace platform::uls {

// Everything that decides how a connection to a directory is made. Two handles whose settings
// are equal may share a kept connection, so every field that changes the connection belongs
// here and in the comparison.
struct UlsConnectionSettings {
    std::string server;
    int port = 0;

    bool operator==(const UlsConnectionSettings&) const = default;
};

}  // namespace platform::uls
