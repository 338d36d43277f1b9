#include "platform/registry/Registry.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/ConfigurationDirectory.h"
#include "platform/files/FileLock.h"
#include "platform/registry/RegistryError.h"

#include <system_error>

namespace platform {
namespace {

RegistryTree ReadFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        if (error) throw RegistryError("registry: cannot reach " + file.string());
        return {};
    }
    const auto bytes = ReadWholeFile(file);
    if (!bytes) throw RegistryError("registry: cannot read " + file.string());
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
    if (!WriteFileAtomically(m_file, tree.Serialize()))
        throw RegistryError("registry: cannot write " + m_file.string());
}

}  // namespace platform
