#pragma once

#include <memory>
#include <string>

struct ldap;

namespace platform::uls {

// TLS on a connected, non-blocking socket (GnuTLS), stepped by the worker so that a slow
// handshake never holds its other connections. The server's certificate must chain to the
// system's CA store or to the settings' CA file and name the server; this is demanded on every
// connection whatever libldap's configuration or environment says, since libldap's own TLS is
// not used. Once the handshake is done, Install() hands the session to libldap, which then reads
// and writes through it.
class UlsTlsChannel {
  public:
    enum class Step { Pending, Done, Failed };
    struct Session;  // the GnuTLS session and its credentials

    UlsTlsChannel(int fd, const std::string& server, const std::string& caFile);
    ~UlsTlsChannel();
    UlsTlsChannel(const UlsTlsChannel&) = delete;
    UlsTlsChannel& operator=(const UlsTlsChannel&) = delete;

    // Moves the handshake on as far as the socket allows.
    Step Handshake();
    // What the handshake waits for on the socket: POLLIN or POLLOUT.
    short Events() const;
    // Why the handshake failed, in words (the certificate's faults when it was refused).
    const std::string& Problem() const { return m_problem; }

    // Puts the session under `ld`'s socket buffer; the connection owns it from then on.
    void Install(ldap* ld);

  private:
    std::unique_ptr<Session> m_session;
    std::string m_server;
    std::string m_problem;
};

}  // namespace platform::uls
