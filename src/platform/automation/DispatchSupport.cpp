/*
 * Matches late-bound calls against an interface's type information. Names become numbers first,
 * then a number, its access flags and its arguments are checked before a member runs. The by-name
 * call chains the same two steps through the object's own IDispatch.
 */
#include "platform/automation/DispatchSupport.h"

#include "platform/text/Utf8.h"

namespace automation {

HRESULT LookUpIDsOfNames(const InterfaceInfo& info, const std::vector<std::string>& names,
                         std::vector<DISPID>* ids) {
    if (!ids) return E_POINTER;
    // Filled up front, so a name that is not resolved keeps DISPID_UNKNOWN on every later return.
    ids->assign(names.size(), DISPID_UNKNOWN);
    if (names.empty()) return E_INVALIDARG;
    const MemberInfo* member = info.FindMember(names[0]);
    if (!member) return DISP_E_UNKNOWNNAME;
    (*ids)[0] = member->id;
    HRESULT result = S_OK;
    // For a member with parameters x and y, the names {member, "y"} give {its id, 1}. An unknown
    // name does not end the loop, so the ones after it are still resolved.
    for (std::size_t i = 1; i < names.size(); ++i) {
        bool found = false;
        for (std::size_t p = 0; p < member->params.size(); ++p) {
            if (platform::text::EqualsIgnoreCase(member->params[p].name, names[i])) {
                (*ids)[i] = static_cast<DISPID>(p);
                found = true;
                break;
            }
        }
        if (!found) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT PrepareInvoke(const InterfaceInfo& info, DISPID id, std::uint16_t flags,
                      std::vector<Variant>& args, unsigned* argError, const MemberInfo** member,
                      bool* put) {
    const MemberInfo* found = info.FindMember(id);
    if (!found || !member || !put) return found ? E_POINTER : DISP_E_MEMBERNOTFOUND;
    // The types the call must supply: a method's parameters, one value for a put, none for a get.
    // Put is tested before get, so flags holding both count as a put.
    std::vector<std::uint16_t> types;
    if (found->kind == MemberKind::Method) {
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        *put = false;
        for (const auto& p : found->params) types.push_back(p.type);
    } else if (flags & DISPATCH_PROPERTYPUT) {
        *put = true;
        types.push_back(found->resultType);
    } else if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        *put = false;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (args.size() != types.size()) return DISP_E_BADPARAMCOUNT;
    // Arguments before a failing one have already been through CoerceTo, so a caller must not
    // expect its original values back after a mismatch.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!CoerceTo(args[i], types[i])) {
            if (argError) *argError = static_cast<unsigned>(i);
            return DISP_E_TYPEMISMATCH;
        }
    }
    *member = found;
    return S_OK;
}

HRESULT InvokeByName(IDispatch* object, std::string_view name, std::uint16_t flags,
                     std::vector<Variant>& args, Variant* result, ExcepInfo* excepInfo) {
    if (!object) return E_POINTER;
    std::vector<DISPID> ids;
    const HRESULT looked = object->GetIDsOfNames({std::string(name)}, &ids);
    if (Failed(looked)) return looked;
    return object->Invoke(ids[0], flags, args, result, excepInfo, nullptr);
}

}  // namespace automation
