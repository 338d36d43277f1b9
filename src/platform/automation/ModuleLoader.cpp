/*
 * Takes a class from its registry entry to a live object. Each step feeds the next: a ProgID gives
 * a class identifier, that gives a module path, the opened module gives an entry point, and that
 * gives a factory which makes the object. The first failing step ends the chain with its own code
 * and message. Type libraries take the same route through a different key and entry point. The
 * table of opened modules is the one piece of state shared between calls.
 */
#include "platform/automation/ModuleLoader.h"

#include "platform/automation/IClassFactory.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/files/OwnerTrust.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryError.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>

namespace automation {
namespace {

// Hands the code back so that a failing path can set the message and return in one statement.
HRESULT Fail(HRESULT code, std::string* error, const std::string& message) {
    if (error) *error = message;
    return code;
}

// The registry's default value of a key. A registry that cannot be used fails with a code that
// says whether registering again mends it: REGDB_E_READREGDB for a damaged file (registering sets
// it aside), E_ACCESSDENIED for one that others may write and STG_E_READFAULT for one that cannot
// be read at all (their messages say what mends them).
HRESULT ReadDefault(const std::string& key, std::optional<std::string>* value, std::string* error) {
    // Registry exceptions are turned into codes here, so callers only test the result. S_OK with
    // an empty optional means there is no such value, and each caller picks its own code for that.
    try {
        *value = platform::Registry().Read().GetString(key);
        return S_OK;
    } catch (const platform::RegistryError& fault) {
        using Kind = platform::RegistryError::Kind;
        const HRESULT code = fault.GetKind() == Kind::Damaged     ? REGDB_E_READREGDB
                             : fault.GetKind() == Kind::Untrusted ? E_ACCESSDENIED
                                                                  : STG_E_READFAULT;
        return Fail(code, error, fault.what());
    }
}

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, Guid* clsid, std::string* error) {
    if (!clsid) return E_POINTER;
    std::optional<std::string> text;
    // The ProgID becomes the start of a key path, so a backslash in it would lead the lookup to a
    // deeper key: "A\B" would read "A\B\CLSID".
    if (progId.empty() || progId.find('\\') != std::string_view::npos)
        return Fail(CO_E_CLASSSTRING, error, "not a ProgID: \"" + std::string(progId) + "\"");
    if (const HRESULT read = ReadDefault(std::string(progId) + "\\CLSID", &text, error);
        Failed(read))
        return read;
    if (!text)
        return Fail(CO_E_CLASSSTRING, error,
                    "the ProgID \"" + std::string(progId) + "\" is not registered");
    // Parsed into a local first, so *clsid changes only on success.
    const auto parsed = ParseGuid(*text);
    if (!parsed)
        return Fail(
            CO_E_CLASSSTRING, error,
            "the ProgID \"" + std::string(progId) + "\" names a malformed class identifier");
    *clsid = *parsed;
    return S_OK;
}

HRESULT LoadModule(const std::filesystem::path& file, void** handle, std::string* error) {
    if (!handle) return E_POINTER;
    // Held from the lookup to the insertion, so two threads asking for the same file cannot both
    // open it. dlopen runs the library's initialisers under this lock, so they must not call
    // LoadModule themselves.
    static std::mutex mutex;
    static std::map<std::filesystem::path, void*> loaded;
    std::lock_guard<std::mutex> guard(mutex);
    // The key is the path as given. A hit skips the file checks below, so a file replaced on disk
    // is not noticed until the process restarts.
    if (const auto it = loaded.find(file); it != loaded.end()) {
        *handle = it->second;
        return S_OK;
    }
    // With an error code the test does not throw; a path that cannot be examined counts as
    // missing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return Fail(HRESULT_MOD_NOT_FOUND, error,
                    "the module file " + file.string() + " is missing");
    // Whoever could write the module could run code as this user through it.
    if (const platform::OwnerTrust trust = platform::OwnerTrust::Of(file); !trust)
        return Fail(E_ACCESSDENIED, error, "module: " + trust.problem);
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call.
    // RTLD_LOCAL keeps one module's symbols from satisfying another's, which matters because
    // modules export the same entry point names.
    void* opened = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened) {
        // Read once and kept, because dlerror clears its message when read and may return null.
        const char* why = ::dlerror();
        return Fail(HRESULT_BAD_EXE_FORMAT, error,
                    file.string() + " is not a loadable library: " + (why ? why : "unknown"));
    }
    // Only successful opens are remembered, so a file that failed is tried afresh on the next
    // call.
    loaded.emplace(file, opened);
    *handle = opened;
    return S_OK;
}

// The address comes back untyped; the caller must cast it to the function type that belongs to the
// name.
HRESULT FindEntryPoint(void* handle, const char* name, void** function, std::string* error) {
    if (!handle || !function) return E_POINTER;
    ::dlerror();
    *function = ::dlsym(handle, name);
    if (!*function)
        return Fail(HRESULT_PROC_NOT_FOUND, error,
                    std::string("the module has no entry point ") + name);
    return S_OK;
}

HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** object, std::string* error) {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::optional<std::string> path;
    // ToString supplies the braces and upper-case digits, so the key has the form
    // CLSID\{...}\InprocServer32.
    const std::string key = "CLSID\\" + ToString(clsid) + "\\InprocServer32";
    if (const HRESULT read = ReadDefault(key, &path, error); Failed(read)) return read;
    // An empty path counts as not registered, so it never reaches LoadModule as a file name.
    if (!path || path->empty())
        return Fail(REGDB_E_CLASSNOTREG, error,
                    "the class " + ToString(clsid) + " is not registered");
    void* handle = nullptr;
    if (const HRESULT loaded = LoadModule(*path, &handle, error); Failed(loaded)) return loaded;
    void* entry = nullptr;
    if (const HRESULT found = FindEntryPoint(handle, "DllGetClassObject", &entry, error);
        Failed(found))
        return found;
    const HRESULT got = reinterpret_cast<DllGetClassObjectFunction*>(entry)(&clsid, &iid, object);
    // The module's own code is passed on unchanged; only the message is added here.
    if (Failed(got)) return Fail(got, error, *path + " has no class object for " + ToString(clsid));
    return got;
}

HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** object, std::string* error) {
    if (!object) return E_POINTER;
    *object = nullptr;
    void* factory = nullptr;
    if (const HRESULT got = GetClassObject(clsid, IID_IClassFactory, &factory, error); Failed(got))
        return got;
    // The cast holds because the module was asked for IID_IClassFactory, so the pointer must be
    // that interface.
    auto* classFactory = static_cast<IClassFactory*>(factory);
    const HRESULT created = classFactory->CreateInstance(nullptr, iid, object);
    // Gives back the reference from GetClassObject, whether or not creation worked. It comes
    // before the failure test so that neither path leaks the factory.
    classFactory->Release();
    if (Failed(created))
        return Fail(created, error, "the class " + ToString(clsid) + " could not create an object");
    return created;
}

HRESULT CreateInstanceByProgID(std::string_view progId, const Guid& iid, void** object,
                               std::string* error) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Filled by the lookup and used only if that succeeds; *object is already null by then, so a
    // failed lookup leaves the caller with null.
    Guid clsid;
    if (const HRESULT found = CLSIDFromProgID(progId, &clsid, error); Failed(found)) return found;
    return CreateInstance(clsid, iid, object, error);
}

HRESULT LoadRegisteredTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor,
                              const TypeLibInfo** info, std::string* error) {
    if (!info) return E_POINTER;
    *info = nullptr;
    const std::string version = std::to_string(major) + "." + std::to_string(minor);
    std::optional<std::string> path;
    // Version numbers are written in decimal: major 1 and minor 0 read
    // TypeLib\{libid}\1.0\0\linux.
    const std::string key = "TypeLib\\" + ToString(libid) + "\\" + version + "\\0\\linux";
    if (const HRESULT read = ReadDefault(key, &path, error); Failed(read)) return read;
    if (!path || path->empty())
        return Fail(TYPE_E_LIBNOTREGISTERED, error,
                    "the type library " + ToString(libid) + " " + version + " is not registered");
    void* handle = nullptr;
    if (const HRESULT loaded = LoadModule(*path, &handle, error); Failed(loaded)) return loaded;
    void* entry = nullptr;
    if (const HRESULT found = FindEntryPoint(handle, "DllGetTypeLib", &entry, error); Failed(found))
        return found;
    const HRESULT got = reinterpret_cast<DllGetTypeLibFunction*>(entry)(info);
    // The registered path may lead to a module that holds a different library, so its identifier
    // is compared with the one asked for. Success is tested first because *info is only
    // dereferenced after it, and a mismatch clears the pointer again.
    if (Succeeded(got) && (*info)->libid != libid) {
        *info = nullptr;
        return Fail(TYPE_E_LIBNOTREGISTERED, error, *path + " holds another type library");
    }
    return got;
}

}  // namespace automation
