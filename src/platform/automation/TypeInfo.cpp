/*
 * Looks up a member of an interface by walking its table in order; the first match wins, and the
 * pointer returned points into that table.
 */
#include "platform/automation/TypeInfo.h"

#include "platform/text/Utf8.h"

namespace automation {

const MemberInfo* InterfaceInfo::FindMember(DISPID id) const {
    for (const auto& member : members) {
        if (member.id == id) return &member;
    }
    return nullptr;
}

const MemberInfo* InterfaceInfo::FindMember(std::string_view wanted) const {
    for (const auto& member : members) {
        if (platform::text::EqualsIgnoreCase(member.name, wanted)) return &member;
    }
    return nullptr;
}

}  // namespace automation
