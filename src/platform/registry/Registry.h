#pragma once

#include "platform/registry/RegistryTree.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The per-user registry, kept in one text file. Every update is a locked read-modify-write
// that replaces the file atomically, so two processes registering at once both land and a
// reader never sees half a file. A malformed file is reported, never replaced.
class Registry {
  public:
    // The registry of this user: "registry.txt" in ConfigurationDirectory().
    Registry();
    explicit Registry(std::filesystem::path file);

    const std::filesystem::path& File() const { return m_file; }

    // The registry's contents; empty when the file does not exist yet. Throws RegistryError when
    // the file cannot be read or is malformed.
    RegistryTree Read() const;

    // What SetAsideIfDamaged did with a damaged file.
    struct Recovery {
        std::filesystem::path setAside;       // where the damaged file now is
        std::string fault;                    // why it was refused: "line N: ..."
        std::vector<std::string> passedOver;  // the lines that could not be read
    };

    // When the file is damaged, under the file lock: keeps it as "registry.txt.damaged-DATE"
    // beside itself and writes a fresh one holding every key and value that could be read.
    // Nothing when the file is whole or missing. Throws RegistryError when it cannot be read
    // (not trusted, no regular file, too large, another version) or the fresh file cannot be
    // written; the file is then left as it was.
    std::optional<Recovery> SetAsideIfDamaged() const;

    // Applies a change under the file lock and writes the result. Throws RegistryError when the
    // file is malformed or cannot be written; the file is then left as it was.
    void Update(const std::function<void(RegistryTree&)>& change) const;

  private:
    std::filesystem::path m_file;
};

}  // namespace platform
