#pragma once

#include "platform/automation/Guid.h"
#include "platform/automation/Variant.h"

#include <cstdint>
#include <span>
#include <string_view>

// Type information as static data: the interfaces a module offers, their members with DISPIDs,
// parameter names and types, and the library that holds them. A module keeps one TypeLibInfo
// for its whole life; callers read it through IDispatch::GetTypeInfo or the module's
// DllGetTypeLib entry point.
namespace automation {

using DISPID = std::int32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

enum class MemberKind { Method, Property };

struct ParamInfo {
    std::string_view name;
    std::uint16_t type;
};

struct MemberInfo {
    DISPID id;
    std::string_view name;
    MemberKind kind;
    std::uint16_t resultType;  // VT_EMPTY for a method without result
    std::span<const ParamInfo> params;
};

struct InterfaceInfo {
    Guid iid;
    std::string_view name;
    std::span<const MemberInfo> members;

    const MemberInfo* FindMember(DISPID id) const;
    // Case-insensitive, as OLE looks names up.
    const MemberInfo* FindMember(std::string_view name) const;
};

struct CoClassInfo {
    Guid clsid;
    std::string_view name;
    const InterfaceInfo* defaultInterface;
    const InterfaceInfo* eventInterface;
};

struct TypeLibInfo {
    Guid libid;
    std::string_view name;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::string_view helpText;
    std::span<const InterfaceInfo* const> interfaces;
    std::span<const CoClassInfo> coclasses;
};

}  // namespace automation
