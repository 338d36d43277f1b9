#pragma once

#include "platform/automation/IUnknown.h"
#include "platform/automation/TypeInfo.h"
#include "platform/automation/Variant.h"

#include <string>
#include <vector>

namespace automation {

// {00020400-0000-0000-C000-000000000046}
inline constexpr Guid IID_IDispatch{
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum DispatchFlags : std::uint16_t {
    DISPATCH_METHOD = 0x1,
    DISPATCH_PROPERTYGET = 0x2,
    DISPATCH_PROPERTYPUT = 0x4,
};

// What a member that failed tells its caller (DISP_E_EXCEPTION).
struct ExcepInfo {
    std::string source;
    std::string description;
    HRESULT scode = S_OK;
};

// Late-bound calls by member number. Unlike OLE's DISPPARAMS, arguments are in declaration
// order (first parameter first). A property put passes the new value as the one argument.
class IDispatch : public IUnknown {
  public:
    // names[0] is a member; any further names are that member's parameters, answered as their
    // zero-based positions. Unknown names get DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(const std::vector<std::string>& names,
                                  std::vector<DISPID>* ids) = 0;
    // DISP_E_MEMBERNOTFOUND for a number the interface lacks or a kind of access it does not
    // offer, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH (with the argument's position in
    // *argError when given), DISP_E_EXCEPTION with *excepInfo filled when the member failed.
    virtual HRESULT Invoke(DISPID member, std::uint16_t flags, std::vector<Variant>& args,
                           Variant* result, ExcepInfo* excepInfo, unsigned* argError) = 0;
    virtual HRESULT GetTypeInfo(const InterfaceInfo** info) = 0;

  protected:
    ~IDispatch() = default;
};

}  // namespace automation
