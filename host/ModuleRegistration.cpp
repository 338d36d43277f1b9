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

std::filesystem::path ModuleFile(const std::string& given) {
    if (!given.empty()) {
        // Without a current folder (removed under the process) the name stays as given, and
        // loading it says what is wrong.
        std::error_code error;
        const auto absolute = std::filesystem::absolute(given, error);
        return (error ? std::filesystem::path(given) : absolute).lexically_normal();
    }
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
           "velmora.so";
}

namespace {

// Registering is how a user mends a damaged registry: it is kept aside and the keys that can
// be read are written afresh. False, having said why, when the registry cannot be used at all.
bool MendRegistry() {
    try {
        const platform::Registry registry;
        const auto recovery = registry.SetAsideIfDamaged();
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
    if (reg && !MendRegistry()) return 1;
    const char* entry = reg ? "DllRegisterServer" : "DllUnregisterServer";
    std::string error;
    void* handle = nullptr;
    void* function = nullptr;
    if (automation::Failed(automation::LoadModule(module, &handle, &error)) ||
        automation::Failed(automation::FindEntryPoint(handle, entry, &function, &error))) {
        std::fprintf(stderr, "velmora-host: %s\n", error.c_str());
        return 1;
    }
    const automation::HRESULT result =
        reinterpret_cast<automation::DllRegisterServerFunction*>(function)();
    if (automation::Failed(result)) {
        std::fprintf(stderr, "velmora-host: %s of %s failed (%s)\n", entry, module.c_str(),
                     HexCode(result).c_str());
        return 1;
    }
    std::puts(
        JsonLine().Text(reg ? "registered" : "unregistered", module.string()).Finish().c_str());
    return 0;
}
