#pragma once

#include "platform/automation/IUnknown.h"

#include <vector>

namespace automation {

// {B196B28B-BAB4-101A-B69C-00AA00341D07}
inline constexpr Guid IID_ISpecifyPropertyPages{
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// The class identifiers of the property pages an object offers for its Properties verb.
class ISpecifyPropertyPages : public IUnknown {
  public:
    virtual HRESULT GetPages(std::vector<Guid>* pages) = 0;

  protected:
    ~ISpecifyPropertyPages() = default;
};

}  // namespace automation
