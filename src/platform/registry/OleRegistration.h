#pragma once

#include "platform/registry/RegistryTree.h"

#include <cstdint>
#include <string>
#include <vector>

// The standard registry entries of an in-process control class, a property page class and a
// type library, as the control framework's registration functions write them. Identifiers
// are texts in the braced form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
namespace platform {

struct ControlClassEntries {
    std::string clsid;
    std::string progId;  // "Library.Class.1"; the version-independent one drops the last part
    std::string typeName;
    std::string modulePath;
    int toolboxBitmap = 1;
    bool apartmentThreading = true;
    std::uint32_t miscStatus = 0;
    std::string typeLibId;
    std::string typeLibVersion;  // "1.0"
};

struct PropertyPageClassEntries {
    std::string clsid;
    std::string typeName;
    std::string modulePath;
};

struct InterfaceEntry {
    std::string iid;
    std::string name;
};

struct TypeLibEntries {
    std::string libid;
    std::string version;  // "1.0"
    std::string helpText;
    std::string modulePath;
    std::string helpDirectory;
    std::vector<InterfaceEntry> interfaces;
};

// The ProgID without its trailing ".N" version part; the ProgID itself when it has none.
std::string VersionIndependentProgId(const std::string& progId);

// CLSID\{clsid} with InprocServer32, ProgID, VersionIndependentProgID, Control,
// ToolboxBitmap32, MiscStatus, TypeLib and Version; the ProgID and version-independent ProgID
// keys pointing back at the class.
void RegisterControlClass(RegistryTree& tree, const ControlClassEntries& entries);
void RegisterPropertyPageClass(RegistryTree& tree, const PropertyPageClassEntries& entries);
// Removes CLSID\{clsid} and, when given, the ProgID key and the version-independent ProgID key
// (the latter only while it still names this class).
void UnregisterClass(RegistryTree& tree, const std::string& clsid, const std::string& progId);

// TypeLib\{libid}\<version> with its help text, 0\linux path, FLAGS and HELPDIR, and
// Interface\{iid} for each interface.
void RegisterTypeLib(RegistryTree& tree, const TypeLibEntries& entries);
// Removes that version of the library and the interface keys that name this library; the
// library key goes too when no other version remains.
void UnregisterTypeLib(RegistryTree& tree, const std::string& libid, const std::string& version,
                       const std::vector<InterfaceEntry>& interfaces);

}  // namespace platform
