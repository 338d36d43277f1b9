#pragma once

#include <string>

// How the General page tells its sheet that the user changed the address or the name.
class CUserSheetEvents {
  public:
    virtual void AddressChanged(const std::string& address) = 0;
    virtual void NameChanged(const std::string& name) = 0;

  protected:
    ~CUserSheetEvents() = default;
};
