#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A registry that cannot be read, parsed or written. The message names the file and, for a
// malformed file, the line.
class RegistryError : public std::runtime_error {
  public:
    explicit RegistryError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
