#pragma once

#include "platform/automation/IUnknown.h"

#include <string>

namespace automation {

// {00000112-0000-0000-C000-000000000046}
inline constexpr Guid IID_IOleObject{
    0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum DvAspect : std::uint32_t { DVASPECT_CONTENT = 1 };

// An embedded object as its container sees it: its status bits, its user type name and its
// extent (in HIMETRIC units, 0.01 mm).
class IOleObject : public IUnknown {
  public:
    virtual HRESULT GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) = 0;
    virtual HRESULT GetUserType(std::string* name) = 0;
    virtual HRESULT GetUserClassID(Guid* clsid) = 0;
    virtual HRESULT SetExtent(std::uint32_t aspect, std::int32_t width, std::int32_t height) = 0;
    virtual HRESULT GetExtent(std::uint32_t aspect, std::int32_t* width, std::int32_t* height) = 0;

  protected:
    ~IOleObject() = default;
};

}  // namespace automation
