#include "store/EntryPictures.h"

#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace {

constexpr std::array<std::string_view, 4> kExtensions = {"jpg", "png", "gif", "bmp"};

// Closes a descriptor when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

// The pictures folder itself, never a link to a folder elsewhere: everything below is done
// relative to it, so that nothing planted at its name can move a write or a removal outside.
int OpenFolder(const std::filesystem::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool IsRegularIn(int folder, const std::string& name) {
    struct stat status {};
    return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

// Removes a regular file of the folder; a link, or anything else put in its place, stays.
void RemoveRegularFile(const std::filesystem::path& file) {
    const Descriptor folder(OpenFolder(file.parent_path()));
    const std::string name = file.filename().string();
    if (folder.Get() >= 0 && IsRegularIn(folder.Get(), name))
        ::unlinkat(folder.Get(), name.c_str(), 0);
}

}  // namespace

EntryPictures::EntryPictures(const std::filesystem::path& bookFile)
    : m_folder(bookFile.has_parent_path() ? bookFile.parent_path() : std::filesystem::path(".")) {}

std::string EntryPictures::RelativePath(std::int32_t id, std::string_view extension) {
    return "pictures/" + std::to_string(id) + "." + std::string(extension);
}

std::optional<std::string> EntryPictures::Save(std::int32_t id, std::string_view extension,
                                               std::span<const unsigned char> bytes) const {
    const std::string relative = RelativePath(id, extension);
    const std::filesystem::path folder = m_folder / "pictures";
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    ::mkdir(folder.c_str(), 0777);
    const Descriptor opened(OpenFolder(folder));
    if (opened.Get() < 0) return std::nullopt;
    // Only a regular file of an earlier picture is replaced; anything else there stays.
    const std::string name = std::filesystem::path(relative).filename().string();
    struct stat status {};
    if (::fstatat(opened.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(status.st_mode))
        return std::nullopt;
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::WriteFileInFolderUnflushed(opened.Get(), name, data)) return std::nullopt;
    return relative;
}

void EntryPictures::Flush() const { platform::FlushFileSystem(m_folder / "pictures"); }

void EntryPictures::RemoveKilledDrops(std::int32_t id, std::string_view picture) const {
    for (const std::string_view extension : kExtensions) {
        if (picture != RelativePath(id, extension)) continue;
        const std::filesystem::path file = m_folder / picture;
        const Descriptor folder(OpenFolder(file.parent_path()));
        if (folder.Get() < 0) return;
        // Temporaries are looked for beside the picture's own name, never beside what a link
        // planted there names.
        struct stat status {};
        const bool link =
            ::fstatat(folder.Get(), file.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode);
        RemoveRegularFile(file);
        if (!link) platform::RemoveStaleTemporaries(file);
        return;
    }
}

void EntryPictures::RemoveSaved(std::int32_t id, std::string_view picture) const {
    for (const std::string_view extension : kExtensions) {
        if (picture != RelativePath(id, extension)) continue;
        RemoveRegularFile(m_folder / picture);
        return;
    }
}

std::string EntryPictures::Resolve(const std::string& picture) const {
    const std::filesystem::path path(picture);
    // Blank texts stand for no picture and stay as they are.
    if (picture.find_first_not_of(" \t") == std::string::npos || path.is_absolute()) {
        return picture;
    }
    return (m_folder / path).string();
}
