#pragma once

#include "platform/messagebox/MessageBox.h"
#include "store/CDatabaseException.h"

// A change the book's own rules refuse (a field longer than the book holds). Its text is the
// rule in the book's words, not the engine's, and it is shown under the address book's caption.
class CRefusedChangeException final : public CDatabaseException, public platform::BoxedError {
  public:
    // `engineMessage` is the engine's text, which names the rule that refused the change.
    explicit CRefusedChangeException(const std::string& engineMessage);
    std::string Caption() const override;
    unsigned Flags() const override { return platform::MB_OK | platform::MB_ICONEXCLAMATION; }
};
