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
// leaves either the old file or the new one, never a mixture. The folder is created when it is
// missing. Answers false, leaving the old file untouched, when any step fails; `failure`, when
// given, then says why.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::error_code* failure = nullptr);

// Removes the temporary files that a writer of `path` killed before its rename left behind.
// Only a caller holding the file's lock may do so: another writer's temporary is then no
// longer being written.
void RemoveStaleTemporaries(const std::filesystem::path& path);

// As WriteFileAtomically, without waiting for the disk: for many files written together, which
// one FlushFileSystem afterwards makes durable. A reader never sees a part of the new bytes.
bool WriteFileAtomicallyUnflushed(const std::filesystem::path& path, std::string_view bytes);

// Writes everything the file system of `folder` holds in memory to the disk; false when the
// folder cannot be opened or the flush fails.
bool FlushFileSystem(const std::filesystem::path& folder);

// The process's file-creation mask (umask), read without changing it: setting it to read it
// would, for that moment, give files that other threads create the wrong mode.
mode_t CreationMask();

// A whole file's bytes; nothing when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace platform
