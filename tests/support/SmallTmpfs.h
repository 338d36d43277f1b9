#pragma once

#include <filesystem>

namespace testing_support {

// A tmpfs of `bytes` mounted on an empty folder for the object's lifetime, where the process
// may mount (root); Mounted() tells whether it is. Filling it makes a full disk; making it
// read-only makes a read-only mount.
class SmallTmpfs {
  public:
    SmallTmpfs(const std::filesystem::path& folder, long bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::filesystem::path& Path() const { return m_folder; }
    // Writes zeros to a file of its own until no block is left; answers false when the disk
    // never filled. Called again, it takes what was freed meanwhile.
    bool Fill() const;
    // Makes the mount read-only; answers false when it cannot.
    bool MakeReadOnly() const;

  private:
    std::filesystem::path m_folder;
    long m_bytes;
    bool m_mounted = false;
};

}  // namespace testing_support
