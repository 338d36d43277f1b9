#pragma once

#include "platform/automation/IUnknown.h"

#include <string>

namespace automation {

// {B196B28D-BAB4-101A-B69C-00AA00341D07}
inline constexpr Guid IID_IPropertyPage{
    0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct PropertyPageInfo {
    std::string title;
    int width = 0;  // dialog units
    int height = 0;
};

// A property page that a container offers for an object's Properties verb. ShowFrame shows the
// page in a modal properties frame owned by `owner` (a QWidget*, passed opaquely so this layer
// stays free of the toolkit; null for none) and returns when the user closes it.
class IPropertyPage : public IUnknown {
  public:
    virtual HRESULT GetPageInfo(PropertyPageInfo* info) = 0;
    virtual HRESULT ShowFrame(void* owner) = 0;

  protected:
    ~IPropertyPage() = default;
};

}  // namespace automation
