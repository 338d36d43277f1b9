#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::shell {

// An installed desktop application as its .desktop entry describes it.
struct DesktopApplication {
    std::string id;  // the desktop file ID, such as "browser.desktop"
    std::filesystem::path file;
    std::string name;
    // The Exec line as a command with %1 for the file or URL (CommandFromExec).
    std::string command;
};

// The application the desktop opens these MIME types with, by the XDG rules and folders of the
// environment at the time of the call. First the types' defaults, in the order given: each
// type's [Default Applications] in the mimeapps.list files in their standard order. When no
// type has one, the types' other associations: [Added Associations] of those files, then
// mimeinfo.cache, less [Removed Associations]. Entries that are missing, hidden, of another
// type, or without a usable Exec line are passed over.
std::optional<DesktopApplication> FindApplicationFor(const std::vector<std::string>& mimeTypes);

}  // namespace platform::shell
