/*
 * Translates descriptions of control classes, property pages and type libraries into keys and
 * values of a RegistryTree, and removes them again. The functions change only the tree they are
 * given; loading and saving it is the caller's part. Class keys and ProgID keys point at each
 * other, and interface keys point at their library. Removal follows these back references, so that
 * a key which something else has taken over since stays.
 */
#include "platform/registry/OleRegistration.h"

#include "platform/text/Utf8.h"

namespace platform {
namespace {

// The proxy-stub class of dispatch interfaces (the automation marshaler).
constexpr const char* kDispatchProxyStub = "{00020420-0000-0000-C000-000000000046}";

void SetDefault(RegistryTree& tree, const std::string& key, const std::string& text) {
    // The empty value name stands for the key's own default value.
    tree.SetValue(key, "", text);
}

bool StillNames(const RegistryTree& tree, const std::string& key, const std::string& id) {
    // A missing key, a missing value or a number in place of a text all count as not naming the
    // id. Case is ignored, so the spelling of hex digits in an identifier does not matter.
    const auto named = tree.GetString(key);
    return named && text::EqualsIgnoreCase(*named, id);
}

}  // namespace

std::string VersionIndependentProgId(const std::string& progId) {
    // Only the last part is tested: "Library.Class.12" gives "Library.Class", while
    // "Library.Class" and "Library." come back whole.
    const auto dot = progId.rfind('.');
    if (dot == std::string::npos || dot + 1 == progId.size()) return progId;
    for (std::size_t i = dot + 1; i < progId.size(); ++i) {
        if (progId[i] < '0' || progId[i] > '9') return progId;
    }
    return progId.substr(0, dot);
}

void RegisterControlClass(RegistryTree& tree, const ControlClassEntries& e) {
    const std::string key = "CLSID\\" + e.clsid;
    const std::string independent = VersionIndependentProgId(e.progId);
    SetDefault(tree, key, e.typeName);
    SetDefault(tree, key + "\\InprocServer32", e.modulePath);
    if (e.apartmentThreading)
        tree.SetValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    SetDefault(tree, key + "\\ProgID", e.progId);
    SetDefault(tree, key + "\\VersionIndependentProgID", independent);
    // This key carries no value; its presence alone marks the class as a control.
    tree.CreateKey(key + "\\Control");
    // The module path and the bitmap's resource number share one text, as in "/path/module.so, 1".
    SetDefault(tree, key + "\\ToolboxBitmap32",
               e.modulePath + ", " + std::to_string(e.toolboxBitmap));
    SetDefault(tree, key + "\\MiscStatus", "0");
    // The subkey "1" holds the status bits for the content aspect; the "0" above applies to the
    // other aspects.
    SetDefault(tree, key + "\\MiscStatus\\1", std::to_string(e.miscStatus));
    SetDefault(tree, key + "\\TypeLib", e.typeLibId);
    SetDefault(tree, key + "\\Version", e.typeLibVersion);

    SetDefault(tree, e.progId, e.typeName);
    SetDefault(tree, e.progId + "\\CLSID", e.clsid);
    // Without a version part both names are the same key, and CurVer would point at itself.
    // Otherwise the class registered last takes over the version-independent name.
    if (independent != e.progId) {
        SetDefault(tree, independent, e.typeName);
        SetDefault(tree, independent + "\\CLSID", e.clsid);
        SetDefault(tree, independent + "\\CurVer", e.progId);
    }
}

void RegisterPropertyPageClass(RegistryTree& tree, const PropertyPageClassEntries& e) {
    // A page has no ProgID, so its whole registration lies under this key and UnregisterClass can
    // remove it with an empty progId.
    const std::string key = "CLSID\\" + e.clsid;
    SetDefault(tree, key, e.typeName);
    SetDefault(tree, key + "\\InprocServer32", e.modulePath);
}

void UnregisterClass(RegistryTree& tree, const std::string& clsid, const std::string& progId) {
    // Deleting a key takes its subkeys along, and a missing key is no error, so unregistering
    // twice does no harm.
    tree.DeleteKey("CLSID\\" + clsid);
    if (progId.empty()) return;
    if (StillNames(tree, progId + "\\CLSID", clsid)) tree.DeleteKey(progId);
    const std::string independent = VersionIndependentProgId(progId);
    // If "Library.Class.2" was registered later with another class id, "Library.Class" names that
    // class and must survive the removal of "Library.Class.1". Dots do not nest keys, so the two
    // names are deleted separately.
    if (independent != progId && StillNames(tree, independent + "\\CLSID", clsid))
        tree.DeleteKey(independent);
}

void RegisterTypeLib(RegistryTree& tree, const TypeLibEntries& e) {
    const std::string key = "TypeLib\\" + e.libid + "\\" + e.version;
    SetDefault(tree, key, e.helpText);
    // "0" is the language-neutral locale; the platform name below it holds the module's path.
    SetDefault(tree, key + "\\0\\linux", e.modulePath);
    SetDefault(tree, key + "\\FLAGS", "0");
    SetDefault(tree, key + "\\HELPDIR", e.helpDirectory);
    for (const auto& i : e.interfaces) {
        const std::string interfaceKey = "Interface\\" + i.iid;
        SetDefault(tree, interfaceKey, i.name);
        SetDefault(tree, interfaceKey + "\\ProxyStubClsid", kDispatchProxyStub);
        SetDefault(tree, interfaceKey + "\\ProxyStubClsid32", kDispatchProxyStub);
        SetDefault(tree, interfaceKey + "\\TypeLib", e.libid);
        // The library id alone does not tell which version describes the interface, so the version
        // stands beside it.
        tree.SetValue(interfaceKey + "\\TypeLib", "Version", e.version);
    }
}

void UnregisterTypeLib(RegistryTree& tree, const std::string& libid, const std::string& version,
                       const std::vector<InterfaceEntry>& interfaces) {
    const std::string libraryKey = "TypeLib\\" + libid;
    tree.DeleteKey(libraryKey + "\\" + version);
    // This has to follow the removal of the version, which is itself a subkey. The existence check
    // is needed to tell an absent library from one without versions, as SubKeys gives an empty
    // list for both.
    if (tree.KeyExists(libraryKey) && tree.SubKeys(libraryKey).empty()) tree.DeleteKey(libraryKey);
    for (const auto& i : interfaces) {
        const std::string interfaceKey = "Interface\\" + i.iid;
        // An interface that another library has registered since names that library and is kept.
        if (StillNames(tree, interfaceKey + "\\TypeLib", libid)) tree.DeleteKey(interfaceKey);
    }
}

}  // namespace platform
