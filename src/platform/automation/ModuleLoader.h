#pragma once

#include "platform/automation/Guid.h"
#include "platform/automation/HResult.h"
#include "platform/automation/TypeInfo.h"

#include <filesystem>
#include <string>
#include <string_view>

// Finding and loading in-process servers through the registry, as CoCreateInstance does:
// ProgID -> CLSID -> InprocServer32 -> dlopen -> DllGetClassObject -> CreateInstance. Every
// failure answers a code and, in *error when given, a sentence naming what was missing.
// Loaded modules stay loaded for the life of the process.
namespace automation {

// CO_E_CLASSSTRING for a ProgID the registry does not know.
HRESULT CLSIDFromProgID(std::string_view progId, Guid* clsid, std::string* error = nullptr);

// The module file's handle. HRESULT_MOD_NOT_FOUND when the file is missing,
// HRESULT_BAD_EXE_FORMAT when it is not a loadable library.
HRESULT LoadModule(const std::filesystem::path& file, void** handle, std::string* error = nullptr);

// An exported function of a loaded module; HRESULT_PROC_NOT_FOUND when it has none.
HRESULT FindEntryPoint(void* handle, const char* name, void** function,
                       std::string* error = nullptr);

// REGDB_E_CLASSNOTREG when the class has no InprocServer32 entry.
HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** object,
                       std::string* error = nullptr);
HRESULT CreateInstance(const Guid& clsid, const Guid& iid, void** object,
                       std::string* error = nullptr);
HRESULT CreateInstanceByProgID(std::string_view progId, const Guid& iid, void** object,
                               std::string* error = nullptr);

// The registered type library (TypeLib\{libid}\major.minor\0\linux); TYPE_E_LIBNOTREGISTERED
// when that version is not registered.
HRESULT LoadRegisteredTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor,
                              const TypeLibInfo** info, std::string* error = nullptr);

}  // namespace automation
