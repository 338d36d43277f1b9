#pragma once

#include "platform/messagebox/MessageBox.h"
#include "store/CDatabaseException.h"

// A change refused because the address book is open for reading only. It is reported in the
// address book's own words and caption rather than as an engine error.
class CReadOnlyBookException final : public CDatabaseException, public platform::BoxedError {
  public:
    CReadOnlyBookException();
    std::string Caption() const override;
    unsigned Flags() const override { return platform::MB_OK; }
};
