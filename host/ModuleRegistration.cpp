/*
 * Finds the control's module and runs its registration entry points. RegisterModule does the work
 * for two callers: UpdateModuleRegistration, which mends a damaged registry before registering,
 * and RegisterOnFirstRun, which acts only when there is no registry file. Those two print the
 * outcome themselves, while RegisterModule hands its reason back through *error.
 */
#include "ModuleRegistration.h"

#include "CControlClient.h"
#include "JsonLine.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/ModuleLoader.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryError.h"

#include <QCoreApplication>

#include <cstdio>
#include <system_error>

bool RegisterModule(const std::filesystem::path& module, bool reg, std::string* error) {
    const char* entry = reg ? "DllRegisterServer" : "DllUnregisterServer";
    void* handle = nullptr;
    void* function = nullptr;
    // The second call runs only when the first succeeded, so the entry point is looked up in a
    // loaded module. Both are given error, and no message is added here.
    if (automation::Failed(automation::LoadModule(module, &handle, error)) ||
        automation::Failed(automation::FindEntryPoint(handle, entry, &function, error)))
        return false;
    // Both entry points are called through the one function type, so DllUnregisterServer must have
    // the same signature as DllRegisterServer.
    const automation::HRESULT result =
        reinterpret_cast<automation::DllRegisterServerFunction*>(function)();
    if (automation::Failed(result)) {
        *error =
            std::string(entry) + " of " + module.string() + " failed (" + HexCode(result) + ")";
        return false;
    }
    return true;
}

std::filesystem::path ModuleFile(const std::string& given) {
    if (!given.empty()) {
        // Without a current folder (removed under the process) the name stays as given, and
        // loading it says what is wrong.
        std::error_code error;
        const auto absolute = std::filesystem::absolute(given, error);
        return (error ? std::filesystem::path(given) : absolute).lexically_normal();
    }
    const std::filesystem::path bin = QCoreApplication::applicationDirPath().toStdString();
    const std::filesystem::path beside = bin / "velmora.so";
    // Normalizing folds the steps upward: were the macro "../lib", a host in /usr/bin would get
    // /usr/lib/velmora.so.
    const std::filesystem::path installed =
        (bin / VELMORA_MODULE_FROM_BIN / "velmora.so").lexically_normal();
    std::error_code error;
    // The file beside the host wins when both exist. It is also the answer when neither does, so
    // the caller always gets a path to try.
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed;
    return beside;
}

namespace {

// Registering is how a user mends a damaged registry: it is kept aside and the keys that can
// be read are written afresh. False, having said why, when the registry cannot be used at all.
bool MendRegistry() {
    try {
        // Opening the registry is inside the try too, so a RegistryError from it ends in the
        // message below and not in the caller.
        const platform::Registry registry;
        const auto recovery = registry.SetAsideIfDamaged();
        // An empty result means there was no damage and nothing to tell the user.
        if (!recovery) return true;
        std::fprintf(stderr,
                     "velmora-host: %s was damaged (%s); kept it as %s and wrote a fresh one with "
                     "every key that could be read (%zu line(s) passed over)\n",
                     registry.File().c_str(), recovery->fault.c_str(), recovery->setAside.c_str(),
                     recovery->passedOver.size());
        return true;
    } catch (const platform::RegistryError& error) {
        std::fprintf(stderr, "velmora-host: %s\n", error.what());
        return false;
    }
}

}  // namespace

int UpdateModuleRegistration(const std::filesystem::path& module, bool reg) {
    // Mending has to come before RegisterModule, so that the module's keys go into the fresh
    // registry. Unregistering skips it.
    if (reg && !MendRegistry()) return 1;
    std::string error;
    if (!RegisterModule(module, reg, &error)) {
        std::fprintf(stderr, "velmora-host: %s\n", error.c_str());
        return 1;
    }
    // Standard output carries only this line, and failures go to standard error, so a script can
    // parse the output as JSON.
    std::puts(
        JsonLine().Text(reg ? "registered" : "unregistered", module.string()).Finish().c_str());
    return 0;
}

bool RegisterOnFirstRun() {
    const std::filesystem::path registry = platform::Registry().File();
    std::error_code error;
    // A missing file is not an error to exists. When the check itself fails, nobody can tell
    // whether this is a first run, so nothing is registered and the host carries on.
    if (std::filesystem::exists(registry, error) || error) return true;
    // The empty name selects the default module, beside the host or installed.
    const std::filesystem::path module = ModuleFile("");
    std::string failure;
    if (!RegisterModule(module, true, &failure)) {
        std::fprintf(stderr, "velmora-host: registering %s on the first run failed: %s\n",
                     module.c_str(), failure.c_str());
        return false;
    }
    std::fprintf(stderr, "velmora-host: first run: registered %s for this user in %s\n",
                 module.c_str(), registry.c_str());
    return true;
}
