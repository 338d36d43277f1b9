/*
 * Drives a connected socket through StartTLS or LDAPS, the bind and the root DSE until searches
 * can start. Begin() sends a step's request, the owner polls on what Prepare() adds, and Advance()
 * takes the answer and begins the next step, until the state is Ready or Failed. The LDAP handle
 * owns the socket once it exists, and TakeConnection() hands both to the caller.
 */
#include "platform/uls/UlsConnectionSetup.h"

#include "platform/text/Utf8.h"
#include "platform/uls/UlsPasswordFile.h"
#include "platform/uls/UlsResultDecoder.h"
#include "platform/uls/UlsSchemaMapping.h"

#include <arpa/inet.h>
#include <ldap.h>
#include <netinet/in.h>
#include <openldap.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform::uls {
namespace {

// Whether the socket's peer is this machine, where a password crosses no network.
bool PeerIsLoopback(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    // A peer that cannot be told counts as remote, so the password is held back.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        // In host order the first octet is the top byte: 0x7F000001 shifted right by 24 bits gives
        // 127, and so does every other address of that block.
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        // A mapped IPv4 address fills bytes 12 to 15, so byte 12 is its first octet.
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    }
    return false;
}

// The result code of a final answer, with the server's own words when it gave some.
int ResultOf(LDAP* ld, LDAPMessage* message, std::string& words) {
    int code = LDAP_OTHER;
    char* diagnostic = nullptr;
    // The final 0 leaves the message with the caller. An answer that cannot be parsed becomes
    // LDAP_OTHER, so it never passes for a success.
    if (ldap_parse_result(ld, message, &code, nullptr, &diagnostic, nullptr, nullptr, 0) !=
        LDAP_SUCCESS) {
        code = LDAP_OTHER;
    }
    words = ldap_err2string(code);
    if (diagnostic && *diagnostic) {
        // The server's words go into a message to the user: one line, of a readable length.
        constexpr std::size_t kMostCharacters = 200;
        std::string said(text::LeftCharacters(diagnostic, kMostCharacters));
        std::replace_if(
            said.begin(), said.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        words += " (" + said + ")";
    }
    ldap_memfree(diagnostic);
    return code;
}

}  // namespace

// Sends the first request itself. A failure is not thrown but leaves the object Failed with its
// problem set, so the owner must look at the state.
UlsConnectionSetup::UlsConnectionSetup(int fd, const UlsConnectionSettings& settings)
    : m_where(settings.server + ":" + std::to_string(settings.port)),
      m_settings(settings),
      m_fd(fd) {
    const std::string& server = settings.server;
    const int port = settings.port;
    // libldap parses the URL even though the socket is connected: an IPv6 address needs its
    // brackets there, or the first colon would be read as the port's.
    const bool ipv6 = server.find(':') != std::string::npos;
    const std::string url =
        "ldap://" + (ipv6 ? "[" + server + "]" : server) + ":" + std::to_string(port);
    if (ldap_init_fd(fd, LDAP_PROTO_TCP, url.c_str(), &m_ld) != LDAP_SUCCESS) {
        // With no handle, the destructor closes the descriptor itself.
        m_ld = nullptr;
        Fail("cannot start LDAP on the connection to " + m_where);
        return;
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // libldap would otherwise follow referrals by itself, over connections that did not go through
    // these steps.
    ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // Bounded from the first answer on: the StartTLS answer and the root DSE are the server's
    // words as much as its entries are.
    if (!LimitIncoming(m_ld)) {
        Fail("cannot bound what " + m_where + " may send");
    } else if (!settings.problem.empty()) {
        // Tested before the first request, so settings that cannot be used send nothing to the
        // server.
        Fail(settings.problem);
    } else if (settings.ldaps) {
        Begin(Step::Handshake);
    } else if (settings.tls != UlsConnectionSettings::Tls::Never) {
        Begin(Step::StartTls);
    } else {
        Begin(Step::Bind);
    }
}

UlsConnectionSetup::~UlsConnectionSetup() {
    // The channel works on the same descriptor, so it goes before the socket is closed. After
    // TakeConnection() neither branch below applies.
    m_tls.reset();
    if (m_ld) {
        ldap_unbind_ext(m_ld, nullptr, nullptr);  // closes the socket as well
    } else if (m_fd >= 0) {
        close(m_fd);
    }
}

// Sends the request of `step` and returns without waiting. A step with nothing to ask begins the
// next one at once: with an anonymous bind, a named base and a schema without the extra attribute,
// Bind runs through RootDse to Done in one call. So m_step may be a later step on return.
void UlsConnectionSetup::Begin(Step step) {
    m_step = step;
    m_msgid = -1;
    switch (step) {
        case Step::StartTls:
            if (ldap_start_tls(m_ld, nullptr, nullptr, &m_msgid) != LDAP_SUCCESS) {
                Fail("cannot ask " + m_where + " for TLS: the connection broke");
            }
            return;
        case Step::Handshake: {
            // Nothing may have come after the StartTLS answer: the server speaks first in TLS
            // only after the client's hello.
            Sockbuf* buffer = nullptr;
            ldap_get_option(m_ld, LDAP_OPT_SOCKBUF, &buffer);
            if (ber_sockbuf_ctrl(buffer, LBER_SB_OPT_DATA_READY, nullptr)) {
                Fail(m_where + " sent data before the TLS handshake");
                return;
            }
            m_tls = std::make_unique<UlsTlsChannel>(m_fd, m_settings.server, m_settings.caFile);
            // The client speaks first in TLS, so the handshake starts now instead of waiting for
            // the socket.
            Advance();
            return;
        }
        case Step::Bind: {
            if (m_settings.bindDn.empty()) {
                Begin(Step::RootDse);
                return;
            }
            // An anonymous bind has left above, having no password to protect. With a bind DN,
            // after a refused StartTLS under "try", a remote server fails here while one on this
            // machine is still bound to.
            if (!m_encrypted && !PeerIsLoopback(m_fd)) {
                Fail("the password of " + m_settings.bindDn + " is not sent to " + m_where +
                     " in plain text: the server offers no TLS");
                return;
            }
            std::string password;
            std::string problem;
            if (!UlsPasswordFile::Read(m_settings.passwordFile, password, problem)) {
                Fail(problem);
                return;
            }
            // Only points into `password`, which must therefore stay unchanged until the bind
            // request has been built.
            berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
            const int rc = ldap_sasl_bind(m_ld, m_settings.bindDn.c_str(), LDAP_SASL_SIMPLE,
                                          &credentials, nullptr, nullptr, &m_msgid);
            // The request is encoded by now, so the plain copy is wiped; unlike memset, this call
            // is not optimized away.
            explicit_bzero(password.data(), password.size());
            if (rc != LDAP_SUCCESS) Fail("cannot bind to " + m_where + ": the connection broke");
            return;
        }
        case Step::RootDse: {
            m_baseDn = m_settings.baseDn;
            const char* kept = UlsSchemaMapping::For(m_settings.schema).CharactersKeptAttribute();
            // The search is skipped only when it could tell nothing: the base is named and the
            // schema has no attribute to look for.
            if (!m_baseDn.empty() && kept == nullptr) {
                Begin(Step::Done);
                return;
            }
            char namingContexts[] = "namingContexts";
            // The list ends at the first null, so without `kept` only namingContexts is asked for.
            char* attributes[] = {namingContexts, const_cast<char*>(kept), nullptr};
            // An empty base with base scope addresses the root DSE itself.
            if (ldap_search_ext(m_ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0,
                                nullptr, nullptr, nullptr, 0, &m_msgid) != LDAP_SUCCESS) {
                Fail("cannot read the root DSE of " + m_where + ": the connection broke");
            }
            return;
        }
        case Step::Done:
            m_state = State::Ready;
            return;
    }
}

// Only the first failure counts; a later one changes neither the state nor the problem. The state
// is returned so that callers can end with it.
UlsConnectionSetup::State UlsConnectionSetup::Fail(std::string problem) {
    if (m_state == State::Pending) {
        m_problem = std::move(problem);
        m_state = State::Failed;
    }
    return m_state;
}

void UlsConnectionSetup::Prepare(std::vector<pollfd>& fds) const {
    if (m_state != State::Pending) return;
    // A handshake may have to wait for writing as well, so the channel names its events; the other
    // steps only await an answer.
    const short events = m_step == Step::Handshake && m_tls ? m_tls->Events() : POLLIN;
    fds.push_back({m_fd, events, 0});
}

int UlsConnectionSetup::Answer(void** message) {
    LDAPMessage* raw = nullptr;
    timeval zero{0, 0};
    // The zero timeout makes this a look, not a wait, and LDAP_MSG_ALL holds back a search's
    // entries until its final result is there.
    const int rc = ldap_result(m_ld, m_msgid, LDAP_MSG_ALL, &zero, &raw);
    *message = raw;
    return rc;
}

// Takes at most one LDAP answer a call; once Ready or Failed it only repeats the state.
UlsConnectionSetup::State UlsConnectionSetup::Advance() {
    if (m_state != State::Pending) return m_state;
    if (m_step == Step::Handshake) {
        switch (m_tls->Handshake()) {
            case UlsTlsChannel::Step::Pending:
                return m_state;
            case UlsTlsChannel::Step::Failed:
                return Fail(m_tls->Problem());
            case UlsTlsChannel::Step::Done:
                // The order matters: TLS goes onto the LDAP handle before the channel is dropped,
                // and m_encrypted is set before Begin(Bind), which would otherwise refuse to send
                // a password to a remote server.
                m_tls->Install(m_ld);
                m_tls.reset();
                m_encrypted = true;
                Begin(Step::Bind);
                return m_state;
        }
    }
    void* raw = nullptr;
    const int rc = Answer(&raw);
    const UlsMessage message(static_cast<LDAPMessage*>(raw));
    if (rc == 0) return m_state;
    if (rc == -1) return Fail("the connection to " + m_where + " broke while it was set up");
    switch (m_step) {
        case Step::StartTls:
            return AfterStartTls(message.get());
        case Step::Bind:
            return AfterBind(message.get());
        case Step::RootDse:
            return AfterRootDse(message.get());
        case Step::Handshake:
        case Step::Done:
            break;
    }
    return m_state;
}

UlsConnectionSetup::State UlsConnectionSetup::AfterStartTls(void* message) {
    std::string words;
    const int code = ResultOf(m_ld, static_cast<LDAPMessage*>(message), words);
    if (code == LDAP_SUCCESS) {
        // From here on there is no way back to plain text: a handshake that fails ends the setup,
        // even under "try".
        Begin(Step::Handshake);
    } else if (m_settings.tls == UlsConnectionSettings::Tls::Require) {
        Fail(m_where + " offers no TLS, which the settings require (StartTLS: " + words + ")");
    } else {
        Begin(Step::Bind);  // the connection goes on in plain text, as the server left it
    }
    return m_state;
}

UlsConnectionSetup::State UlsConnectionSetup::AfterBind(void* message) {
    std::string words;
    if (ResultOf(m_ld, static_cast<LDAPMessage*>(message), words) != LDAP_SUCCESS) {
        return Fail(m_where + " refused the bind as " + m_settings.bindDn + ": " + words);
    }
    Begin(Step::RootDse);
    return m_state;
}

// Reads the entry, not the result code: an error answer without an entry fails only if no base was
// set, and otherwise goes on with m_charactersKept false.
UlsConnectionSetup::State UlsConnectionSetup::AfterRootDse(void* rawMessage) {
    auto* message = static_cast<LDAPMessage*>(rawMessage);
    const char* kept = UlsSchemaMapping::For(m_settings.schema).CharactersKeptAttribute();
    // The root DSE is one entry; a server that sends more is read from its first.
    if (LDAPMessage* entry = ldap_first_entry(m_ld, message)) {
        // A base from the settings wins over the server's; of several naming contexts the first is
        // taken.
        if (m_baseDn.empty()) {
            berval** values = ldap_get_values_len(m_ld, entry, "namingContexts");
            if (values && values[0]) m_baseDn.assign(values[0]->bv_val, values[0]->bv_len);
            ldap_value_free_len(values);
        }
        if (kept != nullptr) {
            berval** values = ldap_get_values_len(m_ld, entry, kept);
            // A missing value, or one other than exactly "TRUE", counts as no.
            m_charactersKept = values && values[0] &&
                               std::string_view(values[0]->bv_val, values[0]->bv_len) == "TRUE";
            ldap_value_free_len(values);
        }
    }
    if (m_baseDn.empty()) {
        return Fail(m_where + " names no naming context in its root DSE; set ULS_BASE_DN");
    }
    Begin(Step::Done);
    return m_state;
}

// Both members are cleared, so the destructor leaves the socket open for the new owner.
ldap* UlsConnectionSetup::TakeConnection() {
    m_fd = -1;  // closed with the connection from now on
    return std::exchange(m_ld, nullptr);
}

}  // namespace platform::uls
