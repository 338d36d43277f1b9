#pragma once

#include "platform/uls/Uls.h"
#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsLookup.h"
#include "platform/uls/UlsQueryText.h"

#include <poll.h>

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEvent;
struct ldap;

namespace platform::uls {

class UlsConnectionSetup;
class UlsSchemaMapping;

// One handle's connection to a directory, driven by the worker thread: name lookup, a
// non-blocking connect, then searches with the paged-results control. It keeps the server's
// cookie after each batch, so the next batch of the same query costs one page (also for the
// next handle to the same server, which the worker hands an idle session over to); any other
// batch is reached by one page of bare names that skips the users before it.
class UlsSession {
  public:
    using Clock = std::chrono::steady_clock;
    // Hands an event of the query numbered `query` to the window named for the handle.
    using Post = std::function<void(std::uint32_t query, QEvent* event)>;
    // Takes over a lookup that the resolver could not give up at once.
    using Orphan = std::function<void(std::unique_ptr<UlsLookup>)>;

    static constexpr std::chrono::seconds kConnectTime{5};
    static constexpr std::chrono::seconds kSearchTime{15};

    UlsSession(UlsHandle handle, UlsConnectionSettings settings, Post post, Orphan orphan);
    ~UlsSession();
    UlsSession(const UlsSession&) = delete;
    UlsSession& operator=(const UlsSession&) = delete;

    // Starts a query, replacing the running one; it waits for the connection when there is
    // none yet, and reconnects when the server dropped the last one.
    void Query(std::uint32_t serial, UlsQuery query);

    // Whether the connection may serve a later handle to the same server: it is up and idle,
    // and it knows where its last batch ended, which a new connection would not.
    bool CanHandOver() const;
    // Serves `handle` from now on, posting through `post`.
    void HandOver(UlsHandle handle, Post post);
    const UlsConnectionSettings& Settings() const { return m_settings; }

    // The descriptors to wait on and the next moment the session must look again.
    void Prepare(std::vector<pollfd>& fds, Clock::time_point& wake);
    // Moves on after the wait.
    void Advance();

  private:
    // Opening: connected, setting the connection up as the settings ask (TLS, bind, base).
    enum class State { Resolving, Connecting, Opening, Ready, Failed, Dropped };
    enum class Phase { Skip, Page };
    struct Search {
        std::uint32_t serial = 0;
        UlsQuery query;
        std::string filter;
        Phase phase = Phase::Page;
        bool usedCookie = false;
        bool reconnected = false;
        int msgid = -1;
        int delivered = 0;
        Clock::time_point deadline;
    };

    void StartConnect();
    void ConnectNext();
    void FinishConnect();
    void FinishOpening();
    void Drop();
    void Fail(std::string problem);
    void Send();
    bool SendPage(int size, bool bare, const std::string* cookie);
    void ReadResults();
    void TakeEntry(void* message);
    void TakeFinal(void* message);
    void Finish(bool answered, const std::string& problem = {});
    std::string Where() const;  // "server:port", for messages
    static std::string Seconds(std::chrono::seconds time);

    UlsHandle m_handle;
    Post m_post;
    Orphan m_orphan;
    UlsConnectionSettings m_settings;
    const UlsSchemaMapping& m_mapping;

    State m_state = State::Resolving;
    bool m_connectedOnce = false;
    std::unique_ptr<UlsLookup> m_lookup;
    std::vector<sockaddr_storage> m_addresses;
    std::size_t m_nextAddress = 0;
    int m_fd = -1;
    int m_connectError = ECONNREFUSED;  // why the last address refused
    Clock::time_point m_connectDeadline;
    std::unique_ptr<UlsConnectionSetup> m_setup;
    ldap* m_ld = nullptr;
    std::string m_baseDn;
    std::string m_problem;  // why the server cannot be reached, for the queries that fail

    std::optional<Search> m_search;
    bool m_waiting = false;  // m_search is queued until the connection is ready

    // Where the last batch left off, for the next batch of the same filter.
    std::string m_pagedFilter;
    std::uint64_t m_nextBatch = 0;
    std::string m_cookie;
    bool m_exhausted = false;
};

}  // namespace platform::uls
