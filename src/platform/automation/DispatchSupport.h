#pragma once

#include "platform/automation/IDispatch.h"

#include <string_view>
#include <vector>

// Both sides of a late-bound call on an interface described by static type information.
namespace automation {

// GetIDsOfNames for an object whose interface is `info`.
HRESULT LookUpIDsOfNames(const InterfaceInfo& info, const std::vector<std::string>& names,
                         std::vector<DISPID>* ids);

// The checks every Invoke makes before running a member: that the member exists and offers
// the asked-for kind of access, the argument count, and each argument's type, converted in
// place by CoerceTo. On success *member is the member and *put tells a property put.
HRESULT PrepareInvoke(const InterfaceInfo& info, DISPID id, std::uint16_t flags,
                      std::vector<Variant>& args, unsigned* argError, const MemberInfo** member,
                      bool* put);

// A caller's call by name: GetIDsOfNames, then Invoke.
HRESULT InvokeByName(IDispatch* object, std::string_view name, std::uint16_t flags,
                     std::vector<Variant>& args, Variant* result = nullptr,
                     ExcepInfo* excepInfo = nullptr);

}  // namespace automation
