#pragma once

#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A desktop of its own in a temporary folder: while it lives, the XDG variables point at its
// config and data folders (the user's, and one system folder of each), so association lookups
// see only what the test writes there. Browsers are scripts that record their arguments.
class FakeDesktop {
  public:
    explicit FakeDesktop(const std::string& currentDesktop = "Test");
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    std::filesystem::path ConfigHome() const { return m_dir / "config"; }
    std::filesystem::path ConfigSystem() const { return m_dir / "etc-xdg"; }
    std::filesystem::path DataHome() const { return m_dir / "data"; }
    std::filesystem::path DataSystem() const { return m_dir / "usr-share"; }
    std::filesystem::path Folder() const { return m_dir.Path(); }

    // Writes a file under the folder (its parents are created) and answers its path.
    std::filesystem::path Write(const std::filesystem::path& file, const std::string& text) const;
    // An application entry named `id` in the user's applications folder.
    std::filesystem::path WriteApplication(const std::string& id, const std::string& exec,
                                           const std::string& extraLines = "") const;
    // A script that records its arguments, one file per start, and ends at once.
    std::filesystem::path WriteBrowser(const std::string& name) const;
    // The arguments of the script's first start, waited for up to the time; nothing when it
    // did not start.
    std::optional<std::vector<std::string>> WaitForArguments(
        const std::filesystem::path& browser,
        std::chrono::milliseconds patience = std::chrono::seconds(10)) const;
    // How often the script has started so far.
    int Starts(const std::filesystem::path& browser) const;

  private:
    TempDir m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace testing_support
