#pragma once

#include "platform/registry/RegistryTree.h"

#include <filesystem>
#include <functional>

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

    // Applies a change under the file lock and writes the result. Throws RegistryError when the
    // file is malformed or cannot be written; the file is then left as it was.
    void Update(const std::function<void(RegistryTree&)>& change) const;

  private:
    std::filesystem::path m_file;
};

}  // namespace platform
