#pragma once

#include "platform/messagebox/MessageBox.h"
#include "store/CDatabaseException.h"

#include <string>

// A change refused because the address book is open for reading only. It is reported in the
// address book's own words and caption rather than as an engine error, naming the book's file.
class CReadOnlyBookException final : public CDatabaseException, public platform::BoxedError {
  public:
    enum class Reason {
        ReadOnlyFile,  // the book, or its folder, may not be written
        DiskFull,      // there is no room left to write
    };
    explicit CReadOnlyBookException(const std::string& bookFile,
                                    Reason reason = Reason::ReadOnlyFile);
    std::string Caption() const override;
    unsigned Flags() const override { return platform::MB_OK; }

    // The text for a book at `bookFile` refused for `reason`.
    static std::string Text(const std::string& bookFile, Reason reason);
};
