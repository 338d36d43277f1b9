#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Replaces a file's whole contents atomically: the bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target, so a crash or a full disk
// leaves either the old file or the new one, never a mixture. A path that is a symbolic link is
// written through it: its target is replaced, in the target's folder, and the link stays. The
// folder is created when it is missing. The file keeps its permissions; a new one gets
// `newFileMode`, or 0666 less the umask. Answers false, leaving the old file untouched, when any
// step fails; `failure`, when given, then says why.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::error_code* failure = nullptr,
                         std::optional<mode_t> newFileMode = std::nullopt);

// Removes the temporary files that a writer of `path` (or of its link's target) killed before
// its rename left behind. Only a caller holding the file's lock may do so: another writer's
// temporary is then no longer being written.
void RemoveStaleTemporaries(const std::filesystem::path& path);

// As WriteFileAtomically, without waiting for the disk: for many files written together, which
// one FlushFileSystem afterwards makes durable. A reader never sees a part of the new bytes.
// Whatever is at the path is replaced, a link too: nothing outside the path's folder is written.
bool WriteFileAtomicallyUnflushed(const std::filesystem::path& path, std::string_view bytes);

// As WriteFileAtomicallyUnflushed, for the file `name` of the open folder `folder` and nothing
// outside it: the temporary is made anew there (never through a link), named as the other
// writers name theirs, so RemoveStaleTemporaries knows it, and the rename replaces whatever is
// at the name rather than following it.
bool WriteFileInFolderUnflushed(int folder, const std::string& name, std::string_view bytes);

// The file a path names once the links at its end are followed (at most 40 of them); the path
// itself when it is no link or a link cannot be read. A link's target need not exist.
std::filesystem::path ResolveLinks(const std::filesystem::path& path);

// Writes everything the file system of `folder` holds in memory to the disk; false when the
// folder cannot be opened or the flush fails.
bool FlushFileSystem(const std::filesystem::path& folder);

// The process's file-creation mask (umask), read without changing it: setting it to read it
// would, for that moment, give files that other threads create the wrong mode.
mode_t CreationMask();

}  // namespace platform
