/*
 * Chooses and prepares the folders the host runs in. The results take effect through process-wide
 * state, the environment variables and the current folder, so the order of calls matters: a
 * relative path has to go through AbsolutePath before EnterFolder moves the process.
 * DemoFolders::Enter chains the steps for the demo, from the temporary folder to the registered
 * module.
 */
#include "HostFolders.h"

#include "ModuleRegistration.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// A folder only this user can reach: a directory (not a link) of ours, mode 0700.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    // lstat examines the name itself, so a symbolic link fails S_ISDIR even when it points to a
    // folder. The mask covers the group and other bits: 0700 leaves 0 and passes, 0750 leaves 0050
    // and fails.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

}  // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given != nullptr && *given != '\0') return;
    // One folder per user, kept for the next run, so a killed host leaves nothing new behind;
    // one that another user made (or made open) is never used.
    const std::string shared =
        QDir::tempPath().toStdString() + "/velmora-runtime-" + std::to_string(::getuid());
    // EEXIST is the usual outcome from the second run on, so the folder is checked whether it was
    // just made or found.
    if ((::mkdir(shared.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(shared)) {
        ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
        return;
    }
    std::string pattern = QDir::tempPath().toStdString() + "/velmora-runtime-XXXXXX";
    // mkdtemp makes the folder 0700, owned by this user, as Qt wants a runtime folder.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    // Set for the one-run folder only, which is how the destructor knows there is something to
    // remove.
    m_folder = pattern;
    ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    if (m_folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::filesystem::path DesktopDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over and the folder under HOME is used instead.
    if (data != nullptr && *data == '/') return std::filesystem::path(data) / "velmora";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && *home != '\0' ? home : "/") / ".local" /
           "share" / "velmora";
}

bool EnterFolder(const std::filesystem::path& folder, std::string* error) {
    std::error_code failure;
    // Makes the parents only, with default permissions; the folder itself needs its own mkdir to
    // get 0700. A failure here is not reported, because the mkdir below then fails and gives the
    // reason. A folder that already exists keeps its mode.
    std::filesystem::create_directories(folder.parent_path(), failure);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = "cannot create " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::chdir(folder.c_str()) != 0) {
        *error = "cannot work in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    // Works on the text alone, without resolving links: from /home/a, "../b/x.mdb" becomes
    // "/home/b/x.mdb".
    return error ? path : absolute.lexically_normal().string();
}

std::unique_ptr<DemoFolders> DemoFolders::Enter(const std::filesystem::path& module,
                                                std::string* error) {
    std::unique_ptr<DemoFolders> folders(new DemoFolders);
    if (!folders->m_folder.isValid()) {
        *error = "cannot make the demo's folder: " + folders->m_folder.errorString().toStdString();
        return nullptr;
    }
    const std::filesystem::path work = folders->m_folder.path().toStdString();
    ::setenv("VELMORA_CONFIG_DIR", (work / "config").c_str(), 1);
    // Registration comes after the configuration variable is set, so it lands in the demo's
    // folder. It also comes after the move, so a relative module path would no longer mean the
    // same file. On failure, folders goes out of scope and takes the temporary folder with it.
    if (!EnterFolder(work, error) || !RegisterModule(module, true, error)) return nullptr;
    return folders;
}
