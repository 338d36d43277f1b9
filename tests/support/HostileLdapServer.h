#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A directory server on 127.0.0.1 that answers each search as told, speaking just enough BER
// for that: an LDAP client's test partner for servers that misbehave. It knows no extended
// operation, so StartTLS is refused and a client that tries TLS goes on in plain text, and it
// names o=uls as its naming context when asked for the root DSE.
class HostileLdapServer {
  public:
    enum class Answer {
        HugeLength,      // an entry that claims 2^31 bytes, then zeros as long as read
        EndlessEntries,  // valid entries, without end
        Garbage,         // bytes that are no BER at all, without end
        Drip,            // one valid entry after another, a byte at a time
        PacedEntries,    // valid entries without end, one each drip time
        HugeCookie,      // a page of users, then a final message with a 4 MiB cookie
        HugeValues,      // users whose fields hold 200 KiB each, then the end
        EntriesThenSizeLimit,
        EntriesThenReferral,
        EntriesThenDrop,    // the connection closes after a few users
        BlankEntries,       // users without any attribute between users with names
        RefusePaging,       // a paged search is refused (unavailableCriticalExtension)
        HugeRootDse,        // the root DSE claims 2^31 bytes, as HugeLength; searches are sound
        EmptyPagedControl,  // a page of users, then a paged-results control without a value
    };

    explicit HostileLdapServer(Answer answer, int entries = 3,
                               std::chrono::milliseconds drip = std::chrono::milliseconds(100));
    ~HostileLdapServer();
    HostileLdapServer(const HostileLdapServer&) = delete;
    HostileLdapServer& operator=(const HostileLdapServer&) = delete;

    int Port() const { return m_port; }
    // Searches received so far, and whether each carried the paged-results control.
    int Searches() const { return m_searches; }
    int PagedSearches() const { return m_pagedSearches; }

    // The encoding of a user entry (message `id`), as the server sends it; also for fuzzing.
    static std::string Entry(int id, const std::string& name, const std::string& email);

  private:
    void Accept();
    void Serve(int fd);
    bool Respond(int fd, int id, bool paged);
    bool RespondRootDse(int fd, int id);
    bool SendHugeLength(int fd, int id);
    bool Send(int fd, const std::string& bytes);

    Answer m_answer;
    int m_entries;
    std::chrono::milliseconds m_drip;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_searches{0};
    std::atomic<int> m_pagedSearches{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

// The process's peak resident memory so far, in bytes (VmHWM).
long PeakResidentBytes();

}  // namespace testing_support
