#pragma once

#include "platform/automation/IConnectionPoint.h"

namespace automation {

// {B196B284-BAB4-101A-B69C-00AA00341D07}
inline constexpr Guid IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Finds the connection point of an outgoing interface (CONNECT_E_NOCONNECTION when the object
// has none for it).
class IConnectionPointContainer : public IUnknown {
  public:
    virtual HRESULT FindConnectionPoint(const Guid& iid, IConnectionPoint** point) = 0;

  protected:
    ~IConnectionPointContainer() = default;
};

}  // namespace automation
