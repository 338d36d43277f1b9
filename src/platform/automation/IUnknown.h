#pragma once

#include "platform/automation/Guid.h"
#include "platform/automation/HResult.h"

#include <cstdint>

namespace automation {

// {00000000-0000-0000-C000-000000000046}
inline constexpr Guid IID_IUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The root of every interface: reference counting and asking for another interface of the
// same object. QueryInterface answers an interface already AddRef'd, or E_NOINTERFACE and null.
class IUnknown {
  public:
    virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

  protected:
    ~IUnknown() = default;
};

}  // namespace automation
