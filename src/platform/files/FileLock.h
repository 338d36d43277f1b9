#pragma once

#include <sys/types.h>

#include <filesystem>

namespace platform {

// An exclusive advisory lock between processes and users (flock) for read-modify-write cycles
// such as updating one key of a settings file. It is held on the guarded file itself (on its
// target when it is a link), so no lock file is left beside it: a missing file is made empty,
// mode 0600, and removed again when it is still empty at the end. As writers replace the file
// by renaming a new one over it, the lock counts only once the path names the very file
// locked; otherwise the newer file is locked instead. A missing folder is made, mode 0700.
// Blocks until the lock is had; when the file cannot be opened or made, or is no regular file,
// the object holds nothing and the caller goes on unguarded (Held() says which).
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& guarded);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

  private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_made = false;
};

// Makes a folder and its missing parents with exactly `mode`, whatever the umask; folders that
// exist are left as they are. False, with errno set, when one cannot be made.
bool CreateFolders(const std::filesystem::path& folder, mode_t mode);

}  // namespace platform
