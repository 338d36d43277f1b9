#pragma once

#include <filesystem>

namespace platform {

// An exclusive advisory lock between processes, held on a lock file beside the file it guards
// ("<name>.lock"), for read-modify-write cycles such as updating one key of a settings file.
// Blocks until the lock is had; when the lock file cannot be made the object holds nothing and
// the caller goes on unguarded (Held() says which).
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& guarded);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
};

}  // namespace platform
