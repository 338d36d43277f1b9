#pragma once

#include "platform/automation/IUnknown.h"

namespace automation {

// {B196B286-BAB4-101A-B69C-00AA00341D07}
inline constexpr Guid IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// One outgoing interface of an object. The sink must answer the outgoing interface's
// identifier or IDispatch (CONNECT_E_CANNOTCONNECT otherwise); the object holds a reference
// to it until Unadvise with the cookie, which answers CONNECT_E_NOCONNECTION for an unknown one.
class IConnectionPoint : public IUnknown {
  public:
    virtual HRESULT GetConnectionInterface(Guid* iid) = 0;
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

  protected:
    ~IConnectionPoint() = default;
};

}  // namespace automation
