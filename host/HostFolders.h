#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

// The folders the host works in besides the ones a user names.

// A private runtime folder for Qt when the session names none ($XDG_RUNTIME_DIR unset or
// empty): this user's "velmora-runtime-UID" under the temporary folder, made 0700 and kept;
// when that name is taken by a folder that is not this user's alone, a fresh one made for this
// run and removed when the object goes. Must exist before the application object is created.
class PrivateRuntimeFolder {
  public:
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

  private:
    std::filesystem::path m_folder;
};

// The folder of a host started from the desktop: $XDG_DATA_HOME/velmora (an absolute
// $XDG_DATA_HOME, else ~/.local/share), created 0700 when missing.
std::filesystem::path DesktopDataFolder();

// Makes the folder the current one, creating it 0700 when it is missing; false with *error
// saying why.
bool EnterFolder(const std::filesystem::path& folder, std::string* error);

// A path given on the command line, made absolute against the current folder before the host
// moves to another one.
std::string AbsolutePath(const std::string& path);

// The demo's own folders: a temporary working folder holding its configuration folder (so
// Uls.ini and the registry there, with the module registered), removed when the object goes.
class DemoFolders {
  public:
    // Moves into the working folder; nothing, with *error saying why, when that failed.
    static std::unique_ptr<DemoFolders> Enter(const std::filesystem::path& module,
                                              std::string* error);

  private:
    DemoFolders() = default;
    QTemporaryDir m_folder;
};
