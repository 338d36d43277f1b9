/*
 * Runs a TLS client session over a connected socket and then lends it to libldap. The constructor
 * prepares the GnuTLS session and records setup trouble in m_problem; the caller repeats
 * Handshake(), polling for Events() after each Pending, until it gets Done or Failed. Install()
 * then passes the Session to the kLayer callbacks, which reach it through sbiod_pvt and delete it
 * when the layer is removed.
 */
#include "platform/uls/UlsTlsChannel.h"

#include "platform/uls/UlsTrustStore.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <lber.h>
#include <ldap.h>
#include <poll.h>

#include <cerrno>
#include <string_view>

namespace platform::uls {

struct UlsTlsChannel::Session {
    UlsTrustStore::Credentials credentials;  // outlives the session that uses it
    gnutls_session_t session = nullptr;

    // The destructor body runs before the members are destroyed, so the session is gone before its
    // share of the credentials is dropped. The session is still null when the credentials could
    // not be loaded.
    ~Session() {
        if (session) gnutls_deinit(session);
    }
};

namespace {

// libldap's socket buffer layer that carries LDAP messages through the session. GnuTLS reads
// and writes the socket itself, below the layers libldap put there.
int LayerSetup(Sockbuf_IO_Desc* sbiod, void* arg) {
    sbiod->sbiod_pvt = arg;
    return 0;
}

UlsTlsChannel::Session* SessionOf(Sockbuf_IO_Desc* sbiod) {
    return static_cast<UlsTlsChannel::Session*>(sbiod->sbiod_pvt);
}

// Frees the Session that Install() released to the layer; no unique_ptr holds it by then.
int LayerRemove(Sockbuf_IO_Desc* sbiod) {
    delete SessionOf(sbiod);
    sbiod->sbiod_pvt = nullptr;
    return 0;
}

int LayerControl(Sockbuf_IO_Desc* sbiod, int option, void* arg) {
    // Records already decrypted are data that poll() cannot see.
    if (option == LBER_SB_OPT_DATA_READY &&
        gnutls_record_check_pending(SessionOf(sbiod)->session) > 0) {
        return 1;
    }
    return LBER_SBIOD_CTRL_NEXT(sbiod, option, arg);
}

// Turns a GnuTLS code into the -1 and errno that a socket layer reports. The two retry codes stay
// retryable as EWOULDBLOCK and EINTR; any other code becomes ECONNRESET, which ends the
// connection.
ber_slen_t Failure(ssize_t code) {
    if (code == GNUTLS_E_AGAIN) {
        errno = EWOULDBLOCK;
    } else if (code == GNUTLS_E_INTERRUPTED) {
        errno = EINTR;
    } else {
        errno = ECONNRESET;
    }
    return -1;
}

ber_slen_t LayerRead(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length) {
    const ssize_t got = gnutls_record_recv(SessionOf(sbiod)->session, buffer, length);
    // A result of 0 is passed on unchanged, since it means the peer has ended its data and is not
    // an error.
    return got >= 0 ? got : Failure(got);
}

ber_slen_t LayerWrite(Sockbuf_IO_Desc* sbiod, void* buffer, ber_len_t length) {
    const ssize_t sent = gnutls_record_send(SessionOf(sbiod)->session, buffer, length);
    return sent >= 0 ? sent : Failure(sent);
}

int LayerClose(Sockbuf_IO_Desc* sbiod) {
    // Best effort: the socket is non-blocking and is closed right after.
    gnutls_bye(SessionOf(sbiod)->session, GNUTLS_SHUT_WR);
    return 0;
}

Sockbuf_IO kLayer = {LayerSetup, LayerRemove, LayerControl, LayerRead, LayerWrite, LayerClose};

bool IsAddress(const std::string& server) {
    in6_addr address{};
    return inet_pton(AF_INET, server.c_str(), &address) == 1 ||
           inet_pton(AF_INET6, server.c_str(), &address) == 1;
}

}  // namespace

UlsTlsChannel::UlsTlsChannel(int fd, const std::string& server, const std::string& caFile)
    : m_session(std::make_unique<Session>()), m_server(server) {
    Session& s = *m_session;
    s.credentials = UlsTrustStore::For(caFile, m_problem);
    if (!s.credentials) return;
    int rc = gnutls_init(&s.session, GNUTLS_CLIENT | GNUTLS_NONBLOCK);
    if (rc == GNUTLS_E_SUCCESS) rc = gnutls_set_default_priority(s.session);
    if (rc == GNUTLS_E_SUCCESS) {
        rc = gnutls_credentials_set(s.session, GNUTLS_CRD_CERTIFICATE, s.credentials.get());
    }
    if (rc == GNUTLS_E_SUCCESS && !IsAddress(server)) {
        rc = gnutls_server_name_set(s.session, GNUTLS_NAME_DNS, server.data(), server.size());
    }
    if (rc != GNUTLS_E_SUCCESS) {
        m_problem = std::string("cannot set up TLS: ") + gnutls_strerror(rc);
        return;
    }
    // The handshake fails unless the chain is trusted and the certificate names the server
    // (a DNS name, or an IP address in its alternative names).
    gnutls_session_set_verify_cert(s.session, m_server.c_str(), 0);
    gnutls_transport_set_int(s.session, fd);
}

UlsTlsChannel::~UlsTlsChannel() = default;

UlsTlsChannel::Step UlsTlsChannel::Handshake() {
    // A setup failure ends here, before a session that may be null is used, and a handshake that
    // failed once stays failed.
    if (!m_problem.empty()) return Step::Failed;
    const int rc = gnutls_handshake(m_session->session);
    if (rc == GNUTLS_E_SUCCESS) return Step::Done;
    if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) return Step::Pending;
    // Codes that are not fatal, such as a warning alert, leave the session usable, so the
    // handshake is simply called again.
    if (!gnutls_error_is_fatal(rc)) return Step::Pending;
    if (rc == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
        const unsigned status = gnutls_session_get_verify_cert_status(m_session->session);
        gnutls_datum_t words{};
        m_problem = "the certificate of " + m_server + " was refused";
        if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &words, 0) ==
            GNUTLS_E_SUCCESS) {
            const std::string_view text(reinterpret_cast<const char*>(words.data), words.size);
            // GnuTLS ends its text with a space, which is cut here. For text of spaces alone, npos
            // + 1 wraps to 0 and nothing is added.
            m_problem += ": " + std::string(text.substr(0, text.find_last_not_of(' ') + 1));
            gnutls_free(words.data);
        }
    } else {
        m_problem = "the TLS handshake with " + m_server + " failed: " + gnutls_strerror(rc);
    }
    return Step::Failed;
}

short UlsTlsChannel::Events() const {
    // Direction 1 means that GnuTLS was stopped while writing, 0 while reading.
    return gnutls_record_get_direction(m_session->session) == 1 ? POLLOUT : POLLIN;
}

void UlsTlsChannel::Install(ldap* ld) {
    Sockbuf* buffer = nullptr;
    ldap_get_option(ld, LDAP_OPT_SOCKBUF, &buffer);
    // After release() m_session is null, so Handshake() and Events() must not be called any more.
    ber_sockbuf_add_io(buffer, &kLayer, LBER_SBIOD_LEVEL_TRANSPORT, m_session.release());
}

}  // namespace platform::uls
