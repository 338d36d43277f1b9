#include "platform/registry/Registry.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/ConfigurationDirectory.h"
#include "platform/files/FileLock.h"
#include "platform/registry/RegistryError.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace platform {
namespace {

RegistryTree ReadFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        if (error)
            throw RegistryError("registry: cannot reach " + file.string() + ": " + error.message());
        return {};
    }
    // A file far beyond any registry is refused before it is read into memory.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > RegistryTree::kMaxFileBytes) {
        throw RegistryError(file.string() + ": registry: file larger than " +
                            std::to_string(RegistryTree::kMaxFileBytes >> 20) + " MiB");
    }
    const auto bytes = ReadWholeFile(file);
    if (!bytes)
        throw RegistryError("registry: cannot read " + file.string() + ": " + std::strerror(errno));
    try {
        return RegistryTree::Parse(*bytes);
    } catch (const RegistryError& fault) {
        throw RegistryError(file.string() + ": " + fault.what());
    }
}

}  // namespace

Registry::Registry() : m_file(ConfigurationDirectory() / "registry.txt") {}

Registry::Registry(std::filesystem::path file) : m_file(std::move(file)) {}

RegistryTree Registry::Read() const { return ReadFile(m_file); }

void Registry::Update(const std::function<void(RegistryTree&)>& change) const {
    FileLock lock(m_file);
    RegistryTree tree = ReadFile(m_file);
    change(tree);
    const std::string bytes = tree.Serialize();
    // What could not be read back is not written.
    if (bytes.size() > RegistryTree::kMaxFileBytes) {
        throw RegistryError("registry: cannot write " + m_file.string() + ": it would grow past " +
                            std::to_string(RegistryTree::kMaxFileBytes >> 20) + " MiB");
    }
    if (lock.Held()) RemoveStaleTemporaries(m_file);
    std::error_code failure;
    if (!WriteFileAtomically(m_file, bytes, &failure))
        throw RegistryError("registry: cannot write " + m_file.string() + ": " + failure.message());
}

}  // namespace platform
