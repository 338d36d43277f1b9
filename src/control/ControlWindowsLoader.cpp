#include "control/ControlWindowsLoader.h"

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
    // Kept loaded for the process's life: the windows' code may run until its end.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        const char* why = ::dlerror();
        *error = why != nullptr ? why : "cannot load " + file.string();
        return nullptr;
    }
    const auto create =
        reinterpret_cast<CreateControlWindows>(::dlsym(module, kCreateControlWindows));
    if (create == nullptr) {
        *error = file.string() + " has no " + kCreateControlWindows;
        return nullptr;
    }
    return std::unique_ptr<ControlWindows>(create());
}
