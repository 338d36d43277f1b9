#pragma once

#include "platform/automation/Guid.h"
#include "platform/automation/HResult.h"
#include "platform/automation/TypeInfo.h"

#include <cstdint>
#include <span>
#include <string_view>

// What an in-process server module exports, looked up by name with dlsym. Beside the four
// standard entry points a module offers its type library and its version information.
namespace automation {

struct VersionField {
    std::string_view name;
    std::string_view value;
};

struct VersionInfo {
    std::uint16_t fileVersion[4];
    std::uint16_t productVersion[4];
    std::uint16_t language;  // 0x0409
    std::uint16_t codePage;  // 1200
    std::uint32_t fileOs;    // VOS__WINDOWS32 = 4
    std::uint32_t fileType;  // VFT_DLL = 2
    std::span<const VersionField> strings;
};

using DllCanUnloadNowFunction = HRESULT();
using DllGetClassObjectFunction = HRESULT(const Guid* clsid, const Guid* iid, void** object);
using DllRegisterServerFunction = HRESULT();
using DllUnregisterServerFunction = HRESULT();
using DllGetTypeLibFunction = HRESULT(const TypeLibInfo** info);
using DllGetVersionInfoFunction = HRESULT(const VersionInfo** info);

}  // namespace automation
