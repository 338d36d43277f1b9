#pragma once

#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsTlsChannel.h"

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

struct ldap;

namespace platform::uls {

// Makes a connected socket a directory connection as the settings ask, one step at a time on
// the worker thread: TLS (LDAPS from the first byte, or StartTLS), the bind, and the base of
// the searches (the root DSE's first naming context unless the settings name one), with what
// the root DSE says of the users' characters where the schema keeps them. Nothing
// waits: every step sends its request and looks for the answer when the socket is ready.
class UlsConnectionSetup {
  public:
    enum class State { Pending, Ready, Failed };

    // Takes over `fd`, a socket connected to the settings' server and port.
    UlsConnectionSetup(int fd, const UlsConnectionSettings& settings);
    ~UlsConnectionSetup();
    UlsConnectionSetup(const UlsConnectionSetup&) = delete;
    UlsConnectionSetup& operator=(const UlsConnectionSetup&) = delete;

    // The descriptor and events to wait on.
    void Prepare(std::vector<pollfd>& fds) const;
    // Moves on after the wait.
    State Advance();

    // Once Ready: the connection (the caller owns it from then on) and the base of searches.
    ldap* TakeConnection();
    const std::string& BaseDn() const { return m_baseDn; }
    // Whether the root DSE says that every user carries their characters (UlsSchemaMapping).
    bool CharactersKept() const { return m_charactersKept; }
    // Once Failed: why, in words.
    const std::string& Problem() const { return m_problem; }

  private:
    enum class Step { StartTls, Handshake, Bind, RootDse, Done };

    void Begin(Step step);
    State Fail(std::string problem);
    // The answer to the request in flight: 0 while none has come, -1 when the connection broke.
    int Answer(void** message);
    State AfterStartTls(void* message);
    State AfterBind(void* message);
    State AfterRootDse(void* message);

    std::string m_where;  // "server:port", for messages
    UlsConnectionSettings m_settings;
    int m_fd;
    ldap* m_ld = nullptr;
    std::unique_ptr<UlsTlsChannel> m_tls;
    bool m_encrypted = false;
    Step m_step = Step::Done;
    int m_msgid = -1;
    State m_state = State::Pending;
    std::string m_baseDn;
    bool m_charactersKept = false;
    std::string m_problem;
};

}  // namespace platform::uls
