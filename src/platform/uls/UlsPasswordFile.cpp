/*
 * Reads a password from the first line of a file after checking the file's kind, owner and mode,
 * in that order, before any content is read. Each refusal returns false with a problem text and
 * leaves the password empty.
 */
#include "platform/uls/UlsPasswordFile.h"

#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform::uls {
namespace {

constexpr std::size_t kLargest = 4096;

}  // namespace

bool UlsPasswordFile::Read(const std::string& path, std::string& password, std::string& problem) {
    password.clear();
    const RegularFile file = RegularFile::Open(path, O_RDONLY);
    if (file.Fault() == ReadFault::NotRegular) {
        problem = "the password file " + path + " is not a regular file";
        return false;
    }
    if (!file) {
        problem = "cannot read the password file " + path + ": " + std::strerror(file.Error());
        return false;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read. Mode 0640
    // leaves 040 under the mask and is refused; 0400 passes.
    if (fstat(file.Descriptor(), &info) != 0 || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0) {
        problem = "the password file " + path + " must be mode 0600 and owned by you (chmod 600 " +
                  path + ")";
        return false;
    }
    FileContents contents = ReadRegularFile(file, kLargest);
    if (contents.fault == ReadFault::TooLarge) {
        problem = "the password file " + path + " is larger than a password";
        return false;
    }
    if (!contents) {
        problem = "cannot read the password file " + path + ": " + std::strerror(contents.error);
        return false;
    }
    // Without a line end this is npos and the whole content is taken; "abc\r\n" gives "abc".
    const std::size_t end = contents.bytes.find_first_of("\r\n");
    password = contents.bytes.substr(0, end);
    // Unlike memset, this wipe is not optimised away.
    explicit_bzero(contents.bytes.data(), contents.bytes.size());
    return true;
}

}  // namespace platform::uls
