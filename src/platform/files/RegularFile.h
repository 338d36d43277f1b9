#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Why a file could not be opened or read.
enum class ReadFault { None, Missing, NotRegular, TooLarge, Unreadable };

// An open descriptor of a regular file. Opening never blocks: a FIFO, a device or a folder at the
// path is refused without being opened for real, and what was opened is checked once more, so a
// file swapped meanwhile is refused too. The descriptor is closed with the object.
class RegularFile {
  public:
    RegularFile() = default;
    // `flags` are open(2)'s access flags (O_RDONLY, O_RDWR) and any of O_CREAT, O_EXCL, O_APPEND;
    // the file is opened close-on-exec. A file made by O_CREAT gets `mode` as it stands, whatever
    // the process's umask.
    static RegularFile Open(const std::filesystem::path& path, int flags, unsigned mode = 0600);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    explicit operator bool() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Hands the descriptor over (for example to fdopen); the object then holds none.
    int Release();

    ReadFault Fault() const { return m_fault; }
    // errno of a failed open: ENOENT or ENOTDIR for a missing file, EACCES, ...; 0 for NotRegular.
    int Error() const { return m_error; }

  private:
    int m_fd = -1;
    ReadFault m_fault = ReadFault::None;
    int m_error = 0;
};

// A file's bytes, or why they could not be had.
struct FileContents {
    std::string bytes;
    ReadFault fault = ReadFault::None;
    int error = 0;  // errno for Missing and Unreadable
    explicit operator bool() const { return fault == ReadFault::None; }
};

// Reads a whole regular file of at most `maxBytes` bytes. The bound holds for a file that grows
// while it is read and for files whose size the system does not know (those of /proc).
FileContents ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);
// The same from a file opened for reading, from where it stands. The bytes are read into the
// answer alone, so a secret read from a file whose size is known can be wiped there.
FileContents ReadRegularFile(const RegularFile& file, std::size_t maxBytes);

// One line for a user: the file's path and what is wrong with it ("PATH: not a regular file").
std::string DescribeReadFault(const std::filesystem::path& path, ReadFault fault, int error,
                              std::size_t maxBytes);
inline std::string DescribeReadFault(const std::filesystem::path& path,
                                     const FileContents& contents, std::size_t maxBytes) {
    return DescribeReadFault(path, contents.fault, contents.error, maxBytes);
}

// What configuration and desktop files may hold at most: far beyond any real one.
constexpr std::size_t kMaxConfigurationFileBytes = 16 * 1024 * 1024;

// A whole regular file of at most kMaxConfigurationFileBytes; nothing when it does not exist, is
// no regular file, is larger or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace platform
