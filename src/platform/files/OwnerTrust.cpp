/*
 * Judges by owner and mode bits whether other users could change a file. Of looks at the folder of
 * the given path, at the target's folder when a link leads elsewhere, and last at the target,
 * stopping at the first problem so that its message is the one returned.
 */
#include "platform/files/OwnerTrust.h"

#include "platform/files/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

OwnerTrust CheckOne(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // A missing path passes, since a default OwnerTrust carries the Trusted verdict.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return {OwnerTrust::Verdict::Unreachable,
                "cannot reach " + path.string() + ": " + std::strerror(errno)};
    }
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        return {OwnerTrust::Verdict::Untrusted,
                path.string() + " belongs to another user (uid " + std::to_string(status.st_uid) +
                    "), so it is not used; remove it, or give it to this user"};
    }
    // Mode 0664 fails through its group bit while 0644 passes: reading by others does not matter.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {OwnerTrust::Verdict::Untrusted,
                path.string() +
                    " is writable by other users, so it is not used; mend it with: chmod go-w " +
                    path.string()};
    }
    return {};
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

OwnerTrust OwnerTrust::Of(const std::filesystem::path& file) {
    const std::filesystem::path target = ResolveLinks(file);
    OwnerTrust trust = CheckOne(FolderOf(file));
    if (trust && FolderOf(target) != FolderOf(file)) trust = CheckOne(FolderOf(target));
    if (trust) trust = CheckOne(target);
    return trust;
}

}  // namespace platform
