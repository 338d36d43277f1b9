#include "platform/uls/UlsResultDecoder.h"

#include <ldap.h>
#include <openldap.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Schema = platform::uls::UlsConnectionSettings::Schema;

// The bytes a directory server sends in answer to a search (message id 1), read as the ULS
// worker reads them: libldap over a socket with the same bound on incoming messages, each
// entry and the final message decoded into results as the worker makes them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    LDAP* ld = nullptr;
    if (ldap_init_fd(pair[0], LDAP_PROTO_TCP, "ldap://127.0.0.1:389", &ld) != LDAP_SUCCESS) {
        std::abort();
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    if (!platform::uls::LimitIncoming(ld)) std::abort();
    char* attributes[] = {const_cast<char*>("ulsName"), nullptr};
    int msgid = -1;
    if (ldap_search_ext(ld, "o=uls", LDAP_SCOPE_SUBTREE, "(objectClass=*)", attributes, 0, nullptr,
                        nullptr, nullptr, 0, &msgid) != LDAP_SUCCESS) {
        std::abort();
    }
    // What fits the socket's buffer at once; the server's side then closes.
    const std::size_t sent = std::min<std::size_t>(size, 64 << 10);
    if (sent > 0 && write(pair[1], data, sent) != static_cast<ssize_t>(sent)) std::abort();
    shutdown(pair[1], SHUT_WR);
    for (int i = 0; i < 10000; ++i) {
        LDAPMessage* message = nullptr;
        timeval wait{0, 0};
        const int rc = ldap_result(ld, msgid, LDAP_MSG_ONE, &wait, &message);
        if (rc == LDAP_RES_SEARCH_ENTRY) {
            // Through each attribute mapping, ours and a corporate directory's.
            for (const Schema schema : {Schema::Uls, Schema::InetOrgPerson}) {
                const auto fields = platform::uls::DecodeEntry(
                    ld, message, platform::uls::UlsSchemaMapping::For(schema));
                for (std::size_t f = 0; fields && f < fields->size(); ++f) {
                    if ((*fields)[f].size() > 4 * platform::uls::kFieldLimits[f]) std::abort();
                }
            }
        } else if (rc == LDAP_RES_SEARCH_RESULT) {
            platform::uls::DecodeFinal(ld, message);
        }
        ldap_msgfree(message);
        if (rc <= 0 || rc == LDAP_RES_SEARCH_RESULT) break;
    }
    ldap_unbind_ext(ld, nullptr, nullptr);
    close(pair[1]);
    return 0;
}
