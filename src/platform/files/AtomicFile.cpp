/*
 * Replaces files by writing a hidden temporary beside the target and renaming it over the name, so
 * a reader meets the old or the new contents whole. Replace serves the two writers that take a
 * path, and its flush argument decides both the waiting for the disk and the following of links;
 * the writer for an open folder makes its temporary itself. Both name temporaries by one pattern,
 * which RemoveStaleTemporaries matches to find leftovers.
 */
#include "platform/files/AtomicFile.h"

#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <system_error>

namespace platform {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    // write may take fewer bytes than offered, so the part taken is cut off and the rest offered
    // again; EINTR means nothing was written and the same bytes go once more.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    // A bare name has an empty parent path, which cannot be opened as a folder, so "." stands for
    // it.
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The name mkstemp makes from the pattern below: the prefix and six more characters.
std::string TemporaryPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".";
}
constexpr std::size_t kTemporarySuffixLength = 6;

bool Replace(const std::filesystem::path& given, std::string_view bytes, bool flush,
             std::optional<mode_t> newFileMode, std::error_code* failure) {
    // Through a link to its target, as QSaveFile does, so the link and its target stay as they
    // are: only a flushed write is of a file a user may keep behind a link.
    const std::filesystem::path path = flush ? ResolveLinks(given) : given;
    std::error_code error;
    const auto fail = [&](int number) {
        // An error left by create_directories wins over the number passed, which is why that one
        // call passes 0.
        if (failure) *failure = error ? error : std::error_code(number, std::generic_category());
        return false;
    };
    const auto folder = FolderOf(path);
    std::filesystem::create_directories(folder, error);
    if (error) return fail(0);

    // The temporary lies in the target's own folder because rename cannot cross file systems.
    // mkostemp fills in the X's within this string, so the later rename and unlink use the real
    // name.
    std::string temporary = (folder / (TemporaryPrefix(path) + "XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);

    // Keep the permissions of the file being replaced; a new file gets the mode asked for, or
    // the usual 0666 less umask.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777);
    } else {
        ::fchmod(fd, newFileMode ? *newFileMode : 0666 & ~CreationMask());
    }

    int number = 0;
    // The bytes must be on the disk before the rename; otherwise a crash could leave the new name
    // on a file without its contents.
    if (!WriteAll(fd, bytes) || (flush && ::fsync(fd) != 0)) number = errno;
    // The descriptor is closed after a failure as well, but an earlier error keeps its place, so
    // the first cause is the one reported.
    if (::close(fd) != 0 && number == 0) number = errno;
    if (number == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) number = errno;
    if (number != 0) {
        ::unlink(temporary.c_str());
        return fail(number);
    }
    // Make the rename itself durable.
    if (!flush) return true;
    // The new file is already in place by now, so failing to open or flush the folder does not
    // change the answer.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::error_code* failure, std::optional<mode_t> newFileMode) {
    return Replace(path, bytes, true, newFileMode, failure);
}

bool WriteFileAtomicallyUnflushed(const std::filesystem::path& path, std::string_view bytes) {
    return Replace(path, bytes, false, std::nullopt, nullptr);
}

bool WriteFileInFolderUnflushed(int folder, const std::string& name, std::string_view bytes) {
    static constexpr char kCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator for each thread, so concurrent writers share no state and need no lock.
    static thread_local std::mt19937 random{std::random_device{}()};
    // sizeof counts the closing null too, so the last index is sizeof minus 2: 61 for the 62
    // characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryPrefix(name);
        for (std::size_t i = 0; i < kTemporarySuffixLength; ++i)
            temporary += kCharacters[pick(random)];
        fd = ::openat(folder, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another draw; O_EXCL reports it as EEXIST instead of
        // opening the other file.
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool written = WriteAll(fd, bytes);
    if (::close(fd) != 0) written = false;
    if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return true;
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
}

std::filesystem::path ResolveLinks(const std::filesystem::path& path) {
    // As many links as the system itself follows in one path.
    constexpr int kMaxLinks = 40;
    std::filesystem::path resolved = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code error;
        // A missing path is no link either, so a dangling link resolves to its absent target,
        // which a writer can then create.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(resolved, error)))
            return resolved;
        const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
        if (error) return resolved;
        // A relative target counts from the link's own folder: /a/b pointing to c/d gives /a/c/d.
        resolved = target.is_absolute() ? target : FolderOf(resolved) / target;
    }
    // A loop of links ends here, with a path that may itself still be a link.
    return resolved;
}

bool FlushFileSystem(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}

void RemoveStaleTemporaries(const std::filesystem::path& given) {
    const std::filesystem::path path = ResolveLinks(given);
    const std::string prefix = TemporaryPrefix(path);
    std::error_code error;
    for (std::filesystem::directory_iterator it(FolderOf(path), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // For settings.ini the prefix .settings.ini. has 14 characters, so only names of exactly
        // 20 match, and .settings.ini.old with 17 is left alone.
        if (name.size() != prefix.size() + kTemporarySuffixLength || !name.starts_with(prefix))
            continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
    }
}

mode_t CreationMask() {
    if (const auto status = ReadWholeFile("/proc/self/status")) {
        // The leading newline ties the match to the start of a line.
        static constexpr std::string_view kField = "\nUmask:";
        if (const std::size_t at = status->find(kField); at != std::string::npos) {
            const char* digits = status->c_str() + at + kField.size();
            char* end = nullptr;
            // The mask is printed in octal: 0022 leaves 0644 of 0666. When no digit is found, end
            // stays at digits and the fallback below runs.
            const unsigned long mask = std::strtoul(digits, &end, 8);
            if (end != digits) return static_cast<mode_t>(mask & 0777);
        }
    }
    // Without /proc the mask can only be read by setting it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace platform
