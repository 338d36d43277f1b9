#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A registry that cannot be read, parsed, trusted or written. The message names the file and,
// for a malformed file, the line; for an untrusted one, what mends it.
class RegistryError : public std::runtime_error {
  public:
    enum class Kind {
        Unusable,   // cannot be read or written: a missing folder, a FIFO, a full disk
        Damaged,    // read, but malformed
        Untrusted,  // others may write it, or it belongs to another user
    };

    explicit RegistryError(const std::string& message, Kind kind = Kind::Unusable)
        : std::runtime_error(message), m_kind(kind) {}

    Kind GetKind() const { return m_kind; }

  private:
    Kind m_kind;
};

}  // namespace platform
