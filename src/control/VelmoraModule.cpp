// The module's exported entry points: class objects, self-registration, the type library and
// the version information. Everything else in the module is hidden by its export map.
#include "control/CVelmoraCtrl.h"
#include "control/CVelmoraPropPageObject.h"
#include "control/VelmoraTypeLib.h"
#include "platform/automation/CClassFactory.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/RefPtr.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/registry/OleRegistration.h"
#include "platform/registry/Registry.h"
#include "resources/Resources.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <new>

namespace {

using automation::Guid;
using automation::HRESULT;

// One lock is shared by both factories and the objects they make, and DllCanUnloadNow answers from
// it. It stands before the factories because globals in a file are built in order, and theirs take
// a reference to it.
automation::ModuleLock g_lock;

// The RefPtr holds the new control while the interface is looked up. The host's own reference
// comes from QueryInterface, so when the control lacks the interface, the RefPtr's release ends
// it.
HRESULT CreateControl(const Guid& iid, void** object) {
    try {
        const automation::RefPtr<CVelmoraCtrl> control =
            automation::RefPtr<CVelmoraCtrl>::Adopt(new CVelmoraCtrl(g_lock));
        return control->QueryInterface(iid, object);
    } catch (const std::exception& error) {
        // The book could not be made: the user reads why, the host gets the failure.
        platform::ShowMessageBox(error.what(), "", platform::MB_ICONEXCLAMATION | platform::MB_OK);
        return automation::E_FAIL;
    } catch (...) {
        return automation::E_UNEXPECTED;
    }
}

// Works as CreateControl does, but shows no message: running out of memory has its own code, and
// any other exception becomes E_UNEXPECTED.
HRESULT CreatePropertyPage(const Guid& iid, void** object) {
    try {
        const automation::RefPtr<CVelmoraPropPageObject> page =
            automation::RefPtr<CVelmoraPropPageObject>::Adopt(new CVelmoraPropPageObject(g_lock));
        return page->QueryInterface(iid, object);
    } catch (const std::bad_alloc&) {
        return automation::E_OUTOFMEMORY;
    } catch (...) {
        return automation::E_UNEXPECTED;
    }
}

// Both factories live as long as the module, so DllGetClassObject hands out these same two objects
// and makes none per call.
automation::CClassFactory g_controlFactory(velmora::CLSID_Velmora, CreateControl, g_lock);
automation::CClassFactory g_pageFactory(velmora::CLSID_VelmoraPropPage, CreatePropertyPage, g_lock);

const automation::VersionField kVersionStrings[] = {
    {"CompanyName", "Mirabold"},
    {"FileDescription", "Velmora OLE Control Module"},
    {"FileVersion", "2, 0, 0, 5"},
    {"InternalName", "VELMORA"},
    {"LegalCopyright", "Copyright (C) Mirabold"},
    {"OriginalFilename", "VELMORA.OCX"},
    {"ProductName", "Velmora OLE Control Module"},
    {"ProductVersion", "2, 0, 0, 1"},
};

const automation::VersionInfo kVersionInfo{{2, 0, 0, 5}, {2, 0, 0, 1}, 0x0409,         1200,
                                           0x4,          0x2,          kVersionStrings};

// The module's own file, as the registry names it.
std::string ModulePath() {
    Dl_info info{};
    // dladdr names the shared object that holds the given address, so a function of this module
    // yields the module's file, not the host program's. An empty result tells the caller that the
    // lookup failed.
    if (::dladdr(reinterpret_cast<void*>(&CreateControl), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    const auto path = std::filesystem::absolute(info.dli_fname, error);
    // Normalising works on the text alone: "/opt/a/../b/x.so" becomes "/opt/b/x.so", and symbolic
    // links are not followed. If no absolute path can be formed, the name stays as dladdr gave it.
    return error ? std::string(info.dli_fname) : path.lexically_normal().string();
}

// Gathers what the registry keeps of the type library. The version is written out as "1.0" and
// must agree with kTypeLibMajor and kTypeLibMinor. The folder is the module's parent:
// "/opt/b/x.so" gives "/opt/b".
platform::TypeLibEntries TypeLibEntries(const std::string& module) {
    const auto& lib = velmora::VelmoraTypeLib();
    platform::TypeLibEntries entries{automation::ToString(lib.libid),
                                     "1.0",
                                     std::string(lib.helpText),
                                     module,
                                     std::filesystem::path(module).parent_path().string(),
                                     {}};
    // Takes the interfaces from the type library's own table, so one added there is registered and
    // unregistered with no change here.
    for (const auto* info : lib.interfaces)
        entries.interfaces.push_back({automation::ToString(info->iid), std::string(info->name)});
    return entries;
}

// Runs one registry step; false when the registry could not be read or written.
bool UpdateRegistry(const std::function<void(platform::RegistryTree&)>& change) {
    try {
        platform::Registry().Update(change);
        return true;
    } catch (...) {
        // The reason is dropped here; the callers turn false into the self-registration code of
        // the step that failed.
        return false;
    }
}

// Writes or removes the control's class and the page's class within one registry update. The
// module path matters only when registering, since removal goes by class ID and, for the control,
// its ProgID.
void UpdateClasses(platform::RegistryTree& tree, bool reg, const std::string& module) {
    const std::string control = automation::ToString(velmora::CLSID_Velmora);
    const std::string page = automation::ToString(velmora::CLSID_VelmoraPropPage);
    if (reg) {
        platform::RegisterControlClass(
            tree,
            {control, velmora::kControlProgId, resources::LoadString(1), module, 1, true,
             velmora::kControlMiscStatus, automation::ToString(velmora::LIBID_VELMORALib), "1.0"});
        platform::RegisterPropertyPageClass(tree, {page, resources::LoadString(2), module});
    } else {
        platform::UnregisterClass(tree, control, velmora::kControlProgId);
        platform::UnregisterClass(tree, page, "");
    }
}

}  // namespace

// C linkage keeps the names unmangled, so a loader can look them up as plain text, and default
// visibility exports them even when the build hides symbols by default.
#define VELMORA_EXPORT extern "C" __attribute__((visibility("default")))

VELMORA_EXPORT HRESULT DllCanUnloadNow() {
    // S_FALSE is a success code too, so a caller has to compare with S_OK and not merely test for
    // failure.
    return g_lock.CanUnload() ? automation::S_OK : automation::S_FALSE;
}

// No exception may leave the module: each entry point ends any that reaches it.
VELMORA_EXPORT HRESULT DllGetClassObject(const Guid* clsid, const Guid* iid, void** object) try {
    if (!clsid || !iid || !object) return automation::E_POINTER;
    *object = nullptr;
    // The first factory with the wanted class ID answers, and its result is returned as it is: a
    // known class asked for an unsupported interface gives the factory's error, not
    // CLASS_E_CLASSNOTAVAILABLE.
    for (automation::CClassFactory* factory : {&g_controlFactory, &g_pageFactory}) {
        if (factory->Clsid() == *clsid) return factory->QueryInterface(*iid, object);
    }
    return automation::CLASS_E_CLASSNOTAVAILABLE;
} catch (...) {
    return automation::E_UNEXPECTED;
}

// Registers in two separate updates, the type library and then the classes. SELFREG_E_CLASS
// therefore means that the type library's update had already succeeded.
VELMORA_EXPORT HRESULT DllRegisterServer() try {
    const std::string module = ModulePath();
    // An empty path ends the test before the registry is touched, so no entry is written without a
    // module file.
    if (module.empty() || !UpdateRegistry([&](platform::RegistryTree& tree) {
            platform::RegisterTypeLib(tree, TypeLibEntries(module));
        }))
        return automation::SELFREG_E_TYPELIB;
    if (!UpdateRegistry([&](platform::RegistryTree& tree) { UpdateClasses(tree, true, module); }))
        return automation::SELFREG_E_CLASS;
    return automation::S_OK;
} catch (...) {
    return automation::E_UNEXPECTED;
}

// Removes in the same order as registration. An empty path does not stop it, because the library
// ID, version, interface list and class IDs that select the entries do not depend on the path.
VELMORA_EXPORT HRESULT DllUnregisterServer() try {
    const std::string module = ModulePath();
    if (!UpdateRegistry([&](platform::RegistryTree& tree) {
            const auto entries = TypeLibEntries(module);
            platform::UnregisterTypeLib(tree, entries.libid, entries.version, entries.interfaces);
        }))
        return automation::SELFREG_E_TYPELIB;
    if (!UpdateRegistry([&](platform::RegistryTree& tree) { UpdateClasses(tree, false, module); }))
        return automation::SELFREG_E_CLASS;
    return automation::S_OK;
} catch (...) {
    return automation::E_UNEXPECTED;
}

// The caller gets a pointer to the module's static table, so it must not free it, nor use it after
// the module is unloaded.
VELMORA_EXPORT HRESULT DllGetTypeLib(const automation::TypeLibInfo** info) try {
    if (!info) return automation::E_POINTER;
    *info = &velmora::VelmoraTypeLib();
    return automation::S_OK;
} catch (...) {
    return automation::E_UNEXPECTED;
}

// Needs no function-level catch like its neighbours, since it only tests and stores a pointer.
VELMORA_EXPORT HRESULT DllGetVersionInfo(const automation::VersionInfo** info) {
    if (!info) return automation::E_POINTER;
    *info = &kVersionInfo;
    return automation::S_OK;
}
