#include "platform/files/FileLock.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool CreateFolders(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) return true;
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !CreateFolders(folder.parent_path(), mode))
        return false;
    if (::mkdir(folder.c_str(), mode) != 0) return errno == EEXIST;
    // mkdir applies the umask; the folder is ours and new, so it gets the mode as asked.
    return ::chmod(folder.c_str(), mode) == 0;
}

FileLock::FileLock(const std::filesystem::path& guarded) : m_path(ResolveLinks(guarded)) {
    if (m_path.has_parent_path() && !CreateFolders(m_path.parent_path(), 0700)) return;
    // Each round either locks the file the path names or finds it replaced meanwhile; a file
    // replaced without end by others gives up after many rounds, unguarded.
    for (int round = 0; round < 1000; ++round) {
        bool made = false;
        RegularFile file = RegularFile::Open(m_path, O_RDONLY);
        if (file.Fault() == ReadFault::Missing) {
            file = RegularFile::Open(m_path, O_RDONLY | O_CREAT | O_EXCL, 0600);
            if (!file && file.Error() == EEXIST) continue;
            made = static_cast<bool>(file);
        }
        if (!file) return;
        while (::flock(file.Descriptor(), LOCK_EX) != 0) {
            if (errno != EINTR) return;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(file.Descriptor(), &locked) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            SameFile(locked, named)) {
            m_fd = file.Release();
            m_made = made;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (m_fd < 0) return;
    // The empty file made for the lock goes again unless something was written into it or in
    // its place; the lock still held keeps others from filling it meanwhile.
    struct stat locked {};
    struct stat named {};
    if (m_made && ::fstat(m_fd, &locked) == 0 && locked.st_size == 0 &&
        ::stat(m_path.c_str(), &named) == 0 && SameFile(locked, named))
        ::unlink(m_path.c_str());
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

}  // namespace platform
