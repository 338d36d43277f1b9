/*
 * Finds the installed desktop application that handles the first possible of several MIME types.
 * The search reads the mimeapps.list files in order of precedence and tries their defaults for all
 * types before it considers added associations and the mimeinfo.cache files. Each candidate ID
 * passes through Installed, which locates its entry file in the applications folders, checks that
 * it can be used and converts its Exec line. A candidate that fails there is passed over and the
 * next one is tried.
 */
#include "platform/shell/DesktopAssociation.h"

#include "platform/shell/CommandLine.h"
#include "platform/shell/KeyFile.h"
#include "platform/shell/ProgramPath.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace platform::shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntryGroup = "Desktop Entry";

// An unset variable and an empty one both come back as "", so Folders uses its fallback for
// either.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A folder list of the base-directory rules: relative entries are not valid and are skipped.
std::vector<fs::path> Folders(const char* variable, const std::string& fallback) {
    std::string list = Environment(variable);
    if (list.empty()) list = fallback;
    std::vector<fs::path> folders;
    std::size_t start = 0;
    // For "/a:/b" this takes "/a" at 0 and "/b" at 3, then stops at 6. An empty part is not
    // absolute, so it is skipped as well.
    while (start <= list.size()) {
        const auto colon = std::min(list.find(':', start), list.size());
        const fs::path folder = list.substr(start, colon - start);
        if (folder.is_absolute()) folders.push_back(folder);
        start = colon + 1;
    }
    return folders;
}

std::string Home() { return Environment("HOME"); }

std::vector<fs::path> ConfigFolders() {
    std::vector<fs::path> folders = Folders("XDG_CONFIG_HOME", Home() + "/.config");
    // The user's variable names one folder, but Folders splits at colons, so only the first
    // absolute part is kept. If the variable holds only relative paths, there is no user folder at
    // all, because the fallback applies to an empty variable only.
    folders.resize(std::min<std::size_t>(folders.size(), 1));
    for (auto& folder : Folders("XDG_CONFIG_DIRS", "/etc/xdg")) folders.push_back(folder);
    return folders;
}

// The applications folders, the user's first.
std::vector<fs::path> ApplicationFolders() {
    std::vector<fs::path> folders = Folders("XDG_DATA_HOME", Home() + "/.local/share");
    folders.resize(std::min<std::size_t>(folders.size(), 1));
    for (auto& folder : Folders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        folders.push_back(folder);
    for (auto& folder : folders) folder /= "applications";
    return folders;
}

// Every mimeapps.list, the one whose choice wins first: for each folder, the ones of the current
// desktops (lower case, in $XDG_CURRENT_DESKTOP's order), then the plain one.
std::vector<KeyFile> MimeAppsLists() {
    std::vector<std::string> desktops;
    const std::string current = Environment("XDG_CURRENT_DESKTOP");
    for (std::size_t start = 0; start < current.size();) {
        const auto colon = std::min(current.find(':', start), current.size());
        std::string desktop = current.substr(start, colon - start);
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!desktop.empty()) desktops.push_back(desktop);
        start = colon + 1;
    }
    // Configuration folders go before the applications folders, so a choice in any of them
    // outranks one stored beside the desktop entries.
    std::vector<fs::path> folders = ConfigFolders();
    for (auto& folder : ApplicationFolders()) folders.push_back(folder);
    std::vector<KeyFile> lists;
    for (const fs::path& folder : folders) {
        for (const std::string& desktop : desktops) {
            if (auto list = KeyFile::Read(folder / (desktop + "-mimeapps.list")))
                lists.push_back(std::move(*list));
        }
        if (auto list = KeyFile::Read(folder / "mimeapps.list")) lists.push_back(std::move(*list));
    }
    return lists;
}

// The file of a desktop file ID in one applications folder: "a-b.desktop" may also be
// "a/b.desktop".
std::optional<fs::path> FileOfId(const fs::path& folder, const std::string& id) {
    // The error_code overloads report a missing or unreadable path as false instead of throwing.
    std::error_code error;
    if (fs::is_regular_file(folder / id, error)) return folder / id;
    // Each dash may be a folder boundary, and the recursion handles the rest of the ID. For
    // "a-b-c.desktop" the order is a-b-c.desktop, a/b-c.desktop, a/b/c.desktop, then
    // a-b/c.desktop; a prefix that is no directory is skipped.
    for (std::size_t dash = id.find('-'); dash != std::string::npos;
         dash = id.find('-', dash + 1)) {
        const fs::path sub = folder / id.substr(0, dash);
        if (fs::is_directory(sub, error)) {
            if (auto found = FileOfId(sub, id.substr(dash + 1))) return found;
        }
    }
    return std::nullopt;
}

std::optional<DesktopApplication> Installed(const std::string& id) {
    // An ID is a plain name whose subfolders are spelled with dashes, so one containing a slash is
    // refused before it is joined to a folder path.
    if (id.find('/') != std::string::npos || !id.ends_with(".desktop")) return std::nullopt;
    for (const fs::path& folder : ApplicationFolders()) {
        const auto file = FileOfId(folder, id);
        if (!file) continue;
        // The first folder that has the ID decides, even when its entry is unusable.
        const auto entry = KeyFile::Read(*file);
        if (!entry || !entry->HasGroup(kEntryGroup)) return std::nullopt;
        // A missing Type counts as an application and a missing Hidden as false. A user's entry
        // with Hidden=true therefore removes the system's entry of the same ID, as the search ends
        // here.
        if (entry->String(kEntryGroup, "Type").value_or("Application") != "Application" ||
            entry->String(kEntryGroup, "Hidden").value_or("false") == "true") {
            return std::nullopt;
        }
        const auto tryExec = entry->String(kEntryGroup, "TryExec");
        if (tryExec && FindProgram(*tryExec).empty()) return std::nullopt;
        const auto exec = entry->String(kEntryGroup, "Exec");
        const auto command = exec ? CommandFromExec(*exec) : std::nullopt;
        if (!command) return std::nullopt;
        return DesktopApplication{id, *file, entry->String(kEntryGroup, "Name").value_or(id),
                                  *command};
    }
    return std::nullopt;
}

}  // namespace

std::optional<DesktopApplication> FindApplicationFor(const std::vector<std::string>& mimeTypes) {
    const std::vector<KeyFile> lists = MimeAppsLists();
    // The type is the outer loop, so a usable default for the first type in the last list still
    // wins over a default for the second type in the first list.
    for (const std::string& type : mimeTypes) {
        for (const KeyFile& list : lists) {
            for (const std::string& id : list.List("Default Applications", type)) {
                if (auto application = Installed(id)) return application;
            }
        }
    }
    // No default: the associations, the more specific files first; a removal hides what the
    // files after it and the caches add.
    for (const std::string& type : mimeTypes) {
        // Removals are collected per type; removing an application for one type leaves it
        // available for the next.
        std::set<std::string> removed;
        std::vector<std::string> candidates;
        for (const KeyFile& list : lists) {
            // Additions are read before the same file's removals, so a file cannot hide what it
            // adds itself. If the first list removes x.desktop and the second adds it, the ID is
            // skipped.
            for (const std::string& id : list.List("Added Associations", type)) {
                if (removed.count(id) == 0) candidates.push_back(id);
            }
            for (const std::string& id : list.List("Removed Associations", type))
                removed.insert(id);
        }
        // The caches come after all lists, so every removal applies to them and explicitly added
        // associations are tried first.
        for (const fs::path& folder : ApplicationFolders()) {
            const auto cache = KeyFile::Read(folder / "mimeinfo.cache");
            if (!cache) continue;
            for (const std::string& id : cache->List("MIME Cache", type)) {
                if (removed.count(id) == 0) candidates.push_back(id);
            }
        }
        // An ID may appear more than once; the first usable candidate ends the search, so repeats
        // do not change the result.
        for (const std::string& id : candidates) {
            if (auto application = Installed(id)) return application;
        }
    }
    return std::nullopt;
}

}  // namespace platform::shell
