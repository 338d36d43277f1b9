#include "platform/registry/Registry.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/ConfigurationDirectory.h"
#include "platform/files/FileLock.h"
#include "platform/files/OwnerTrust.h"
#include "platform/files/RegularFile.h"
#include "platform/registry/RegistryError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

namespace platform {
namespace {

// The registry names the module a host loads, so a file or folder that someone else could have
// written is not used.
void CheckTrustedFile(const std::filesystem::path& file) {
    // A device or FIFO is refused as what it is, before anyone is told to change its mode.
    struct stat status {};
    if (::stat(ResolveLinks(file).c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        throw RegistryError("registry: cannot read " +
                            DescribeReadFault(file, ReadFault::NotRegular, 0, 0));
    }
    const OwnerTrust trust = OwnerTrust::Of(file);
    if (trust.verdict == OwnerTrust::Verdict::Untrusted)
        throw RegistryError("registry: " + trust.problem, RegistryError::Kind::Untrusted);
    if (!trust) throw RegistryError("registry: " + trust.problem);
}

RegistryTree ReadFile(const std::filesystem::path& file) {
    CheckTrustedFile(file);
    const FileContents contents = ReadRegularFile(file, RegistryTree::kMaxFileBytes);
    // An empty file is one a writer has just made to lock it: nothing is registered yet.
    if (contents.fault == ReadFault::Missing || (contents && contents.bytes.empty())) return {};
    if (!contents)
        throw RegistryError("registry: cannot read " +
                            DescribeReadFault(file, contents, RegistryTree::kMaxFileBytes));
    try {
        return RegistryTree::Parse(contents.bytes);
    } catch (const RegistryError& fault) {
        throw RegistryError(file.string() + ": " + fault.what(), fault.GetKind());
    }
}

std::string DateStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    return stamp;
}

// Keeps the damaged file under a new name that nothing else has: a second link to the same file,
// so the registry's own name is never missing; the fresh file then replaces it.
std::filesystem::path KeepAside(const std::filesystem::path& file) {
    const std::string base = file.string() + ".damaged-" + DateStamp();
    for (int n = 1; n < 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (::link(file.c_str(), aside.c_str()) == 0) return aside;
        if (errno != EEXIST)
            throw RegistryError("registry: cannot keep " + file.string() + " as " + aside + ": " +
                                std::strerror(errno));
    }
    throw RegistryError("registry: cannot keep " + file.string() + " aside: too many copies");
}

}  // namespace

Registry::Registry() : m_file(ConfigurationDirectory() / "registry.txt") {}

Registry::Registry(std::filesystem::path file) : m_file(std::move(file)) {}

RegistryTree Registry::Read() const { return ReadFile(m_file); }

std::optional<Registry::Recovery> Registry::SetAsideIfDamaged() const {
    CheckTrustedFile(m_file);
    FileLock lock(m_file);
    try {
        ReadFile(m_file);
        return std::nullopt;
    } catch (const RegistryError& error) {
        if (error.GetKind() != RegistryError::Kind::Damaged) throw;
    }
    const std::filesystem::path file = ResolveLinks(m_file);
    const FileContents contents = ReadRegularFile(file, RegistryTree::kMaxFileBytes);
    if (!contents)
        throw RegistryError("registry: cannot read " +
                            DescribeReadFault(file, contents, RegistryTree::kMaxFileBytes));
    Recovery recovery;
    const RegistryTree tree = RegistryTree::Salvage(contents.bytes, recovery.passedOver);
    try {
        RegistryTree::Parse(contents.bytes);
    } catch (const RegistryError& error) {
        recovery.fault = error.what();
        if (recovery.fault.starts_with("registry: ")) recovery.fault.erase(0, 10);
    }
    recovery.setAside = KeepAside(file);
    std::error_code failure;
    if (!WriteFileAtomically(m_file, tree.Serialize(), &failure, 0600)) {
        std::error_code ignored;
        std::filesystem::remove(recovery.setAside, ignored);
        throw RegistryError("registry: cannot write " + m_file.string() + ": " + failure.message());
    }
    return recovery;
}

void Registry::Update(const std::function<void(RegistryTree&)>& change) const {
    // Checked before the lock may make the file or its folder.
    CheckTrustedFile(m_file);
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
    if (!WriteFileAtomically(m_file, bytes, &failure, 0600))
        throw RegistryError("registry: cannot write " + m_file.string() + ": " + failure.message());
}

}  // namespace platform
