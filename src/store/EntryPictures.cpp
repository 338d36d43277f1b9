#include "store/EntryPictures.h"

#include "platform/files/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace {

constexpr std::array<std::string_view, 4> kExtensions = {"jpg", "png", "gif", "bmp"};

// A folder itself, not a link to one elsewhere.
bool IsRealFolder(const std::filesystem::path& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Removes a regular file; a link, or anything else put in its place, stays.
void RemoveRegularFile(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::unlink(file.c_str());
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
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::WriteFileAtomicallyUnflushed(m_folder / relative, data)) return std::nullopt;
    return relative;
}

void EntryPictures::Flush() const { platform::FlushFileSystem(m_folder / "pictures"); }

void EntryPictures::RemoveKilledDrops(std::int32_t id, std::string_view picture) const {
    for (const std::string_view extension : kExtensions) {
        if (picture != RelativePath(id, extension)) continue;
        const std::filesystem::path file = m_folder / picture;
        if (!IsRealFolder(file.parent_path())) return;
        RemoveRegularFile(file);
        platform::RemoveStaleTemporaries(file);
        return;
    }
}

void EntryPictures::RemoveSaved(std::int32_t id, std::string_view picture) const {
    for (const std::string_view extension : kExtensions) {
        if (picture != RelativePath(id, extension)) continue;
        std::error_code ignored;
        std::filesystem::remove(m_folder / picture, ignored);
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
