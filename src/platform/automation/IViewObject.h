#pragma once

#include "platform/automation/IUnknown.h"

namespace automation {

// {0000010D-0000-0000-C000-000000000046}
inline constexpr Guid IID_IViewObject{
    0x0000010D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Drawing an object into its container's drawing context. The context is the toolkit's
// painter (a QPainter*), passed opaquely so this layer stays free of the toolkit.
class IViewObject : public IUnknown {
  public:
    virtual HRESULT Draw(std::uint32_t aspect, void* drawingContext, const Rect& bounds) = 0;

  protected:
    ~IViewObject() = default;
};

}  // namespace automation
