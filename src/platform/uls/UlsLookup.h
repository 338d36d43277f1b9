#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace platform::uls {

// One host name lookup in the background (getaddrinfo_a), polled by the worker thread so that
// a name that does not resolve never blocks it. Numeric addresses are taken at once.
class UlsLookup {
  public:
    enum class State { Pending, Done, Failed };

    UlsLookup(const std::string& host, int port);
    ~UlsLookup();
    UlsLookup(const UlsLookup&) = delete;
    UlsLookup& operator=(const UlsLookup&) = delete;

    State Poll();
    // The addresses found, in the resolver's order, once Poll() gave Done.
    const std::vector<sockaddr_storage>& Addresses() const { return m_addresses; }
    // Asks the resolver to give the lookup up; false when it is still running, in which case
    // the object must live on (and be polled) until Poll() no longer gives Pending.
    bool Cancel();

  private:
    void TakeResult(addrinfo* result);

    std::string m_host;
    std::string m_service;
    addrinfo m_hints{};
    gaicb m_request{};
    bool m_started = false;
    State m_state = State::Pending;
    std::vector<sockaddr_storage> m_addresses;
};

}  // namespace platform::uls
