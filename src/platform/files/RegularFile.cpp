#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

RegularFile RegularFile::Open(const std::filesystem::path& path, int flags, unsigned mode) {
    RegularFile file;
    const auto fail = [&](ReadFault fault, int error) {
        file.m_fault = fault;
        file.m_error = error;
        return std::move(file);
    };
    // A FIFO is not opened at all: even a non-blocking open of one for writing can fail or
    // wake a writer, and opening a device may act on it.
    const auto absent = [](int error) { return error == ENOENT || error == ENOTDIR; };
    struct stat status {};
    bool missing = false;
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) return fail(ReadFault::NotRegular, 0);
    } else if (errno == ENOENT && (flags & O_CREAT) != 0) {
        missing = true;
    } else {
        return fail(absent(errno) ? ReadFault::Missing : ReadFault::Unreadable, errno);
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(absent(errno) ? ReadFault::Missing : ReadFault::Unreadable, errno);
    file.m_fd = fd;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return fail(ReadFault::Unreadable, errno);
    if (!S_ISREG(opened.st_mode)) {
        ::close(std::exchange(file.m_fd, -1));
        return fail(ReadFault::NotRegular, 0);
    }
    // The file was made here when the first look found nothing: its mode is the one asked for.
    if ((flags & O_CREAT) != 0 && (missing || (flags & O_EXCL) != 0) &&
        (opened.st_mode & 07777) != mode)
        ::fchmod(fd, mode);
    // Regular files never block; the flag would only surprise a stream reading it later.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0) ::close(m_fd);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_fault(other.m_fault), m_error(other.m_error) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_fault = other.m_fault;
        m_error = other.m_error;
    }
    return *this;
}

int RegularFile::Release() { return std::exchange(m_fd, -1); }

FileContents ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const RegularFile file = RegularFile::Open(path, O_RDONLY);
    if (!file) {
        FileContents contents;
        contents.fault = file.Fault();
        contents.error = file.Error();
        return contents;
    }
    return ReadRegularFile(file, maxBytes);
}

FileContents ReadRegularFile(const RegularFile& file, std::size_t maxBytes) {
    FileContents contents;
    // Read straight into the answer, one byte beyond the size the file claims, so that the
    // end is seen without a second buffer: the size of a growing or /proc file is no promise.
    std::size_t room = 65536;
    struct stat status {};
    if (::fstat(file.Descriptor(), &status) == 0 && status.st_size > 0) {
        if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
            contents.fault = ReadFault::TooLarge;
            return contents;
        }
        room = static_cast<std::size_t>(status.st_size) + 1;
    }
    std::string& bytes = contents.bytes;
    bytes.resize(std::min(room, maxBytes + 1));
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) bytes.resize(std::min(2 * size, maxBytes + 1));
        const ssize_t n = ::read(file.Descriptor(), bytes.data() + size, bytes.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            contents.fault = ReadFault::Unreadable;
            contents.error = errno;
            bytes.clear();
            return contents;
        }
        if (n == 0) {
            bytes.resize(size);
            return contents;
        }
        size += static_cast<std::size_t>(n);
        if (size > maxBytes) {
            contents.fault = ReadFault::TooLarge;
            bytes.clear();
            return contents;
        }
    }
}

std::string DescribeReadFault(const std::filesystem::path& path, ReadFault fault, int error,
                              std::size_t maxBytes) {
    std::string what;
    switch (fault) {
        case ReadFault::None:
            return path.string();
        case ReadFault::NotRegular:
            what = "not a regular file";
            break;
        case ReadFault::TooLarge:
            what = maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0
                       ? "larger than " + std::to_string(maxBytes >> 20) + " MiB"
                       : "larger than " + std::to_string(maxBytes) + " bytes";
            break;
        case ReadFault::Missing:
        case ReadFault::Unreadable:
            what = std::strerror(error != 0 ? error : EIO);
            break;
    }
    return path.string() + ": " + what;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    FileContents contents = ReadRegularFile(path, kMaxConfigurationFileBytes);
    if (!contents) return std::nullopt;
    return std::move(contents.bytes);
}

}  // namespace platform
