#pragma once

#include "platform/uls/Uls.h"
#include "platform/uls/UlsClock.h"
#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsLimits.h"
#include "platform/uls/UlsLink.h"
#include "platform/uls/UlsLookup.h"
#include "platform/uls/UlsQueryEnd.h"
#include "platform/uls/UlsQueryText.h"
#include "platform/uls/UlsReceiver.h"

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::uls {

class UlsConnectionSetup;

// One handle's queries, driven by the worker thread. A query that finds no connection waits
// until the worker grants it one, a kept idle connection or a socket of its own (name lookup,
// non-blocking connect), so a server that was down at first is reached by a later query; a
// failed connect makes the server count as failed for a back-off time. Keyword searches use
// the paged-results control and keep the server's cookie after each batch, so the next batch
// costs one page; any other batch is reached by one page of bare names that skips the users
// before it. A server that refuses paging is searched plainly with a size limit.
class UlsSession {
  public:
    using Clock = UlsClock;
    // Takes over a lookup that the resolver could not give up at once.
    using Orphan = std::function<void(std::unique_ptr<UlsLookup>)>;

    // What the queries find goes to `out`, which passes it to the handle's receiver.
    UlsSession(UlsHandle handle, UlsConnectionSettings settings, UlsReceiver& out, Orphan orphan,
               const UlsLimits& limits);
    ~UlsSession();
    UlsSession(const UlsSession&) = delete;
    UlsSession& operator=(const UlsSession&) = delete;

    const UlsConnectionSettings& Settings() const { return m_settings; }

    // Starts a query, replacing the running one.
    void Query(std::uint32_t serial, UlsQuery query);

    // Background sessions (the online lookup) wait for sockets behind the others.
    void SetBackground() { m_background = true; }
    bool Background() const { return m_background; }

    // A query waits for a connection; since when, and the search it will send.
    bool WantsConnection() const { return m_state == State::Waiting; }
    Clock::time_point WaitingSince() const { return m_waitingSince; }
    const std::string& PendingFilter() const;
    std::uint64_t PendingBatch() const;
    // Grants the waiting query a kept connection, or a socket of its own to connect.
    void Adopt(std::unique_ptr<UlsLink> link);
    void Connect();

    // Whether the session holds a socket (connecting or connected).
    bool HoldsSocket() const;
    // Connected, with no query running; since when.
    bool IsIdle() const;
    Clock::time_point LastUsed() const { return m_lastUsed; }
    // The idle connection, for keeping or closing; nothing when the session is not idle.
    std::unique_ptr<UlsLink> TakeIdleLink();

    // The descriptors to wait on and the next moment the session must look again.
    void Prepare(std::vector<pollfd>& fds, Clock::time_point& wake);
    // Moves on after the wait.
    void Advance();
    // After anything went wrong inside: the connection goes and the query fails.
    void Abort() noexcept;

  private:
    // Opening: connected, setting the connection up as the settings ask (TLS, bind, base).
    enum class State { Idle, Waiting, Resolving, Connecting, Opening, Ready };
    // Skip: bare names up to the batch; Page: the batch; Plain: a search without paging that
    // skips the users before the batch itself.
    enum class Phase { Skip, Page, Plain };
    struct Search {
        std::uint32_t serial = 0;
        UlsQuery query;
        std::string filter;
        Phase phase = Phase::Page;
        bool usedCookie = false;
        bool reconnected = false;
        bool referral = false;
        int msgid = -1;
        std::uint64_t received = 0;  // entries of the current request
        int delivered = 0;
        Clock::time_point idleDeadline;
        Clock::time_point deadline;
    };

    void StartConnect();
    void ConnectNext();
    void FinishConnect();
    void FinishOpening();
    // Gives up the connection in whatever state it is in: the link, a setup with its socket, a
    // bare socket, and a name lookup the resolver may still answer (handed over when it cannot
    // be cancelled, so nothing it writes into is freed).
    void ReleaseConnection() noexcept;
    void Drop();
    void ConnectFailed(std::string problem = {});
    std::string Where() const;  // "server:port", for messages
    void Send();
    bool SendPaged(int size, bool bare, const std::string* cookie);
    bool SendPlain();
    // The search's filter as this connection's server is asked it (UlsSchemaMapping::Filter);
    // the search's own filter, which continuations are kept under, is the same for every server.
    std::string WireFilter() const;
    void ReadResults();
    void TakeEntry(void* message);
    void TakeFinal(void* message);
    void Abandon();
    // Ends the query; `problem` says why one that failed did, in words.
    void Finish(UlsQueryEnd end, const std::string& problem = {});
    UlsQueryEnd Broken() const;
    std::string Refused(int code) const;  // a search's result code, for messages
    static std::string Within(std::chrono::milliseconds time);  // "5 s", "0.5 s"

    UlsHandle m_handle;
    UlsConnectionSettings m_settings;
    UlsReceiver& m_out;
    Orphan m_orphan;
    const UlsLimits& m_limits;
    bool m_background = false;

    State m_state = State::Idle;
    std::unique_ptr<UlsLookup> m_lookup;
    std::vector<sockaddr_storage> m_addresses;
    std::size_t m_nextAddress = 0;
    int m_fd = -1;           // the socket while it connects
    int m_connectError = 0;  // why the last address refused
    Clock::time_point m_connectDeadline;
    std::unique_ptr<UlsConnectionSetup> m_setup;
    std::unique_ptr<UlsLink> m_link;
    // Why the server could not be reached, for the queries that fail in its back-off too.
    std::string m_problem;
    Clock::time_point m_waitingSince;
    Clock::time_point m_lastUsed;

    // Failed connects in a row, and until when the server counts as failed.
    int m_failures = 0;
    Clock::time_point m_retryAt;

    std::optional<Search> m_search;
};

}  // namespace platform::uls
