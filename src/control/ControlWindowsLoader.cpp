#include "control/ControlWindowsLoader.h"

#include "platform/automation/ModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

constexpr const char* kWindowsModule = "velmora-sheet.so";

}  // namespace

std::unique_ptr<ControlWindows> ControlWindowsLoader::Load(std::string* error) {
    // The control's own folder, where the windows module was installed with it; never a search
    // path another user could set.
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&ControlWindowsLoader::Load), &self) == 0 ||
        self.dli_fname == nullptr) {
        *error = "cannot tell where the control's module is";
        return nullptr;
    }
    const std::filesystem::path file =
        std::filesystem::path(self.dli_fname).parent_path() / kWindowsModule;
    // Loaded once and kept for the process's life: the windows' code may run until its end.
    void* module = nullptr;
    void* create = nullptr;
    if (automation::Failed(automation::LoadModule(file, &module, error)) ||
        automation::Failed(
            automation::FindEntryPoint(module, kCreateControlWindows, &create, error))) {
        return nullptr;
    }
    return std::unique_ptr<ControlWindows>(reinterpret_cast<CreateControlWindows>(create)());
}
