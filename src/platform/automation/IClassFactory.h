#pragma once

#include "platform/automation/IUnknown.h"

namespace automation {

// {00000001-0000-0000-C000-000000000046}
inline constexpr Guid IID_IClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Makes new objects of one class. Aggregation is not supported: a non-null outer object
// answers CLASS_E_NOAGGREGATION. LockServer keeps the module loaded while true is held.
class IClassFactory : public IUnknown {
  public:
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

}  // namespace automation
