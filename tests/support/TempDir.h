#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Tests that need a current directory of their own use CurrentDirectory below.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes bytes to a file in the folder and answers its path.
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) const;
    // Reads a whole file of the folder; empty when it cannot be read.
    std::string ReadFile(const std::string& name) const;

  private:
    std::filesystem::path m_path;
};

// Makes a folder the process's current directory for the object's lifetime.
class CurrentDirectory {
  public:
    explicit CurrentDirectory(const std::filesystem::path& folder);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    std::filesystem::path m_previous;
};

}  // namespace testing_support
