#pragma once

#include "platform/automation/IUnknown.h"

#include <string>
#include <string_view>

namespace automation {

// {7FD52380-4E07-101B-AE2D-08002B2EC713}
inline constexpr Guid IID_IPersistStreamInit{
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};

// Saving an object's state to a byte stream and loading it back. IsDirty answers S_OK when
// the object changed since it was loaded, saved with clearDirty or initialised, S_FALSE
// otherwise.
class IPersistStreamInit : public IUnknown {
  public:
    virtual HRESULT GetClassID(Guid* clsid) = 0;
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(std::string_view stream) = 0;
    virtual HRESULT Save(std::string* stream, bool clearDirty) = 0;
    virtual HRESULT InitNew() = 0;

  protected:
    ~IPersistStreamInit() = default;
};

}  // namespace automation
