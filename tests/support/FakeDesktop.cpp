/*
 * Sets up a private desktop through environment variables and files, and puts the variables back
 * at the end. Tests write application entries and browser scripts into it, let the code under test
 * start a script, then read what it was given. The scripts and the two reading methods share one
 * convention: each start leaves a file named after the script, its process ID and ".args" in the
 * script's folder.
 */
#include "support/FakeDesktop.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                      "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"};

}  // namespace

FakeDesktop::FakeDesktop(const std::string& currentDesktop) {
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        // An unset variable is kept apart from an empty one, so the destructor knows whether to
        // set or unset it.
        m_saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    for (const auto& folder : {ConfigHome(), ConfigSystem(), DataHome() / "applications",
                               DataSystem() / "applications"}) {
        fs::create_directories(folder);
    }
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", ConfigSystem().c_str(), 1);
    setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    setenv("XDG_DATA_DIRS", DataSystem().c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", currentDesktop.c_str(), 1);
}

// This body runs before m_dir is destroyed, so the variables are restored before the temporary
// folder object goes.
FakeDesktop::~FakeDesktop() {
    for (const auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

fs::path FakeDesktop::Write(const fs::path& file, const std::string& text) const {
    // An absolute path is used as given, even outside the temporary folder.
    const fs::path path = file.is_absolute() ? file : m_dir.Path() / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

fs::path FakeDesktop::WriteApplication(const std::string& id, const std::string& exec,
                                       const std::string& extraLines) const {
    // The extra lines follow Exec directly, so they belong to the [Desktop Entry] group unless
    // they open another.
    return Write(
        DataHome() / "applications" / id,
        "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + exec + "\n" + extraLines);
}

fs::path FakeDesktop::WriteBrowser(const std::string& name) const {
    // Each start writes its arguments, zero-separated, to a new file, which appears whole.
    const fs::path script = Write(name,
                                  "#!/bin/sh\n"
                                  "record=\"$0.$$\"\n"
                                  "printf '%s\\0' \"$@\" > \"$record.tmp\"\n"
                                  "mv \"$record.tmp\" \"$record.args\"\n");
    // The script is started as a program, so it needs the execute bit.
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

std::optional<std::vector<std::string>> FakeDesktop::WaitForArguments(
    const fs::path& browser, std::chrono::milliseconds patience) const {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (const auto& entry : fs::directory_iterator(browser.parent_path())) {
            const std::string name = entry.path().filename().string();
            // The dot after the name keeps records of "browser2" out of a search for "browser",
            // and the ending skips a ".tmp" still being written.
            if (!name.starts_with(browser.filename().string() + ".") || !name.ends_with(".args"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            std::vector<std::string> words;
            std::size_t start = 0;
            // Each zero ends a word, so "a\0\0" gives "a" and an empty word. A start without
            // arguments also gives one empty word, because printf then writes its format once.
            for (std::size_t zero; (zero = bytes.find('\0', start)) != std::string::npos;
                 start = zero + 1) {
                words.push_back(bytes.substr(start, zero - start));
            }
            return words;
        }
        // Checked after the scan, so even a patience of zero looks once.
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int FakeDesktop::Starts(const fs::path& browser) const {
    int starts = 0;
    for (const auto& entry : fs::directory_iterator(browser.parent_path())) {
        const std::string name = entry.path().filename().string();
        // Counts finished records, so a start that has not yet renamed its file is not included.
        if (name.starts_with(browser.filename().string() + ".") && name.ends_with(".args"))
            ++starts;
    }
    return starts;
}

}  // namespace testing_support
