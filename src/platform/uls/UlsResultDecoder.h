#pragma once

#include "platform/uls/UlsSchemaMapping.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

struct ldap;
struct ldapmsg;

namespace platform::uls {

// The most bytes one message from a directory may take; a longer one breaks the connection.
constexpr std::size_t kMaxIncomingMessage = 1 << 20;

// The longest text of each result field, in characters, in the order of UlsResult's fields:
// more than the search page's cells and the host can use, far less than a server may send.
constexpr std::array<std::size_t, 8> kFieldLimits = {256, 256, 256, 256, 256, 256, 1024, 64};

// A message libldap handed over, freed with it.
struct UlsMessageFree {
    void operator()(ldapmsg* message) const;
};
using UlsMessage = std::unique_ptr<ldapmsg, UlsMessageFree>;

// Sets the connection's bound on incoming messages.
bool LimitIncoming(ldap* ld);

// The user of a search entry, read through the schema's mapping, each field cut to its limit (a
// status keeps an "s=b" it holds); nothing for an entry with no text to show.
std::optional<std::array<std::string, 8>> DecodeEntry(
    ldap* ld, ldapmsg* entry,
    const UlsSchemaMapping& mapping = UlsSchemaMapping::For(UlsConnectionSettings::Schema::Uls));

// What a search's final message says.
struct UlsFinal {
    int code = -1;  // the LDAP result code; -1 when the message or its controls are malformed
    std::string cookie;
    bool referral = false;
};
UlsFinal DecodeFinal(ldap* ld, ldapmsg* message);

}  // namespace platform::uls
