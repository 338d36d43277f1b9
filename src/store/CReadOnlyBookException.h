#pragma once

#include "platform/messagebox/MessageBox.h"
#include "store/CDatabaseException.h"

#include <string>

// A change refused because the address book is open for reading only. It is reported in the
// address book's own words and caption rather than as an engine error, naming the book's file.
class CReadOnlyBookException final : public CDatabaseException, public platform::BoxedError {
  public:
    explicit CReadOnlyBookException(const std::string& bookFile);
    std::string Caption() const override;
    unsigned Flags() const override { return platform::MB_OK; }
};
