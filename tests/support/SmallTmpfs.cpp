/*
 * Mounts a size-limited tmpfs on a folder and detaches it in the destructor; a failed mount is
 * kept in m_mounted, which Fill and MakeReadOnly do not check, so callers ask Mounted() first.
 */
#include "support/SmallTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace testing_support {

namespace {

std::string Options(long bytes) { return "size=" + std::to_string(bytes) + ",mode=0755"; }

}  // namespace

SmallTmpfs::SmallTmpfs(const std::filesystem::path& folder, long bytes)
    : m_folder(folder), m_bytes(bytes) {
    std::filesystem::create_directories(folder);
    m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, Options(bytes).c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
    // MNT_DETACH lets the unmount succeed while files in it are still open.
    if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
}

bool SmallTmpfs::Fill() const {
    const int fd =
        ::open((m_folder / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, '\0');
    bool full = false;
    // With m_bytes 8192, two blocks fit and the bound still allows a third write, which meets
    // ENOSPC; a larger disk ends the loop with full false.
    for (long written = 0; written <= m_bytes;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            full = n < 0 && errno == ENOSPC;
            break;
        }
        written += n;
    }
    ::close(fd);
    return full;
}

bool SmallTmpfs::MakeReadOnly() const {
    return ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   Options(m_bytes).c_str()) == 0;
}

}  // namespace testing_support
