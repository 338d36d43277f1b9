#pragma once

#include <cstdint>

namespace testing_support {

// While it lives, the calling thread has no power to override file permissions, so a test run
// as root meets a read-only file as a user does. Without such powers it changes nothing.
class FilePermissionsEnforced {
  public:
    FilePermissionsEnforced();
    ~FilePermissionsEnforced();
    FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
    FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;

  private:
    std::uint32_t m_effective[2] = {0, 0};
    bool m_changed = false;
};

}  // namespace testing_support
