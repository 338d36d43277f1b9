#include "platform/uls/UlsPasswordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::uls {
namespace {

constexpr std::size_t kLargest = 4096;

class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

bool UlsPasswordFile::Read(const std::string& path, std::string& password, std::string& problem) {
    password.clear();
    // Non-blocking, so that a FIFO in its place cannot hold the caller.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        problem = "cannot read the password file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "the password file " + path + " is not a regular file";
        return false;
    }
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        problem = "the password file " + path + " must be mode 0600 and owned by you (chmod 600 " +
                  path + ")";
        return false;
    }
    if (static_cast<std::size_t>(info.st_size) > kLargest) {
        problem = "the password file " + path + " is larger than a password";
        return false;
    }
    std::string content(kLargest + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        const ssize_t got = read(fd.Get(), content.data() + length, content.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = "cannot read the password file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
        if (length > kLargest) {
            problem = "the password file " + path + " is larger than a password";
            return false;
        }
    }
    content.resize(length);
    const std::size_t end = content.find_first_of("\r\n");
    password = content.substr(0, end);
    explicit_bzero(content.data(), content.size());
    return true;
}

}  // namespace platform::uls
