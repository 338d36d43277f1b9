// The ULS client against real directories on loopback: the suite's slapd with the sample users,
// scratch slapds that a test stops and restarts, and sockets that refuse or never answer.
#include "platform/uls/Uls.h"
#include "platform/uls/UlsClock.h"
#include "platform/uls/UlsWorker.h"
#include "support/UlsDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

const std::string kHost = "127.0.0.1";
const std::string kStar = "Star *Light* (test) \\back";

// Listens on [::1] and relays each connection to a directory on 127.0.0.1, so that the
// suite's slapd can be reached by a server name that is an IPv6 address.
class Ipv6Relay {
  public:
    explicit Ipv6Relay(int target) : m_target(target) {
        m_listen = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        socklen_t length = sizeof(address);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listen, 4) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe2(m_stop, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot listen on [::1]";
            return;
        }
        m_port = ntohs(address.sin6_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Ipv6Relay() {
        if (m_thread.joinable()) {
            [[maybe_unused]] const auto written = write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (const int fd : {m_listen, m_stop[0], m_stop[1]}) {
            if (fd >= 0) close(fd);
        }
    }
    Ipv6Relay(const Ipv6Relay&) = delete;
    Ipv6Relay& operator=(const Ipv6Relay&) = delete;
    int Port() const { return m_port; }

  private:
    void Accept(std::vector<std::pair<int, int>>& pairs) const {
        const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<std::uint16_t>(m_target));
        if (client >= 0 && server >= 0 &&
            connect(server, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
            pairs.emplace_back(client, server);
            return;
        }
        if (client >= 0) close(client);
        if (server >= 0) close(server);
    }

    void Run() const {
        std::vector<std::pair<int, int>> pairs;
        for (;;) {
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const auto& [client, server] : pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents != 0) break;
            std::vector<std::pair<int, int>> kept;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                bool open = true;
                for (std::size_t side = 0; side < 2 && open; ++side) {
                    const pollfd& from = fds[2 + 2 * i + side];
                    if (from.revents == 0) continue;
                    char buffer[16384];
                    const ssize_t got = read(from.fd, buffer, sizeof(buffer));
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    open = got > 0 && write(to, buffer, static_cast<std::size_t>(got)) == got;
                }
                if (open) {
                    kept.push_back(pairs[i]);
                } else {
                    close(pairs[i].first);
                    close(pairs[i].second);
                }
            }
            pairs = std::move(kept);
            if (fds[1].revents & POLLIN) Accept(pairs);
        }
        for (const auto& [client, server] : pairs) {
            close(client);
            close(server);
        }
    }

    int m_target;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
};

// Sends queries one after the other on one handle and collects each one's results.
class Session {
  public:
    explicit Session(int port, const std::string& host = kHost)
        : m_handle(UlsOpen(host.c_str(), port)) {}
    ~Session() { UlsClose(m_handle); }
    UlsHandle Handle() const { return m_handle; }

    std::vector<UlsRecorder::Fields> Query(const std::string& text) {
        UlsRecorder window;
        UlsSetNameQueryCallBackWindow(m_handle, &window);
        UlsNameQuery(m_handle, text.c_str());
        EXPECT_TRUE(window.WaitDone()) << text;
        EXPECT_TRUE(window.answered) << text;
        return window.results;
    }

  private:
    UlsHandle m_handle;
};

std::vector<std::string> NamesOf(const std::string& text) {
    const UlsAnswer answer = RunQuery(kHost, SharedDirectoryPort(), text);
    EXPECT_TRUE(answer.ended && answer.answered) << text;
    return Names(answer.results);
}

// The longest time the event loop went without running a 1 ms timer, while `work` waits.
class StallProbe {
  public:
    StallProbe() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    qint64 LongestMs() const { return m_longest; }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// The sockets the process holds open, by inode.
std::set<std::string> OpenSockets() {
    std::set<std::string> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:")) sockets.insert(target);
    }
    return sockets;
}

// A stop signal takes effect a little after kill() returns.
bool WaitUntilStopped(int pid) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("State:") && line.find('T') != std::string::npos) return true;
        }
        UlsRecorder::Pump(10ms);
    }
    return false;
}

}  // namespace

TEST(UlsClientTest, BatchesOf25PageThroughEveryUserInAStableOrder) {
    const int port = SharedDirectoryPort();
    std::vector<std::vector<UlsRecorder::Fields>> fresh;
    for (const char* text : {"", "OFFSET:=1", "OFFSET:=2", "OFFSET:=3"}) {
        const UlsAnswer answer = RunQuery(kHost, port, text);
        ASSERT_TRUE(answer.ended && answer.answered) << text;
        fresh.push_back(answer.results);
    }
    ASSERT_EQ(fresh[0].size(), 25u);
    ASSERT_EQ(fresh[1].size(), 25u);
    ASSERT_EQ(fresh[2].size(), 20u);
    EXPECT_TRUE(fresh[3].empty());
    EXPECT_EQ(fresh[0].front()[0], "Ann Smith");
    EXPECT_EQ(fresh[2].back()[0], kStar);

    // One handle continuing batch after batch gives the same users as fresh handles, and so
    // does a jump ahead or back.
    Session session(port);
    EXPECT_EQ(session.Query(""), fresh[0]);
    EXPECT_EQ(session.Query("OFFSET:=1"), fresh[1]);
    EXPECT_EQ(session.Query("OFFSET:=2"), fresh[2]);
    EXPECT_TRUE(session.Query("OFFSET:=3").empty());
    EXPECT_EQ(session.Query("OFFSET:=1"), fresh[1]);
    EXPECT_EQ(session.Query(" OFFSET:=0 "), fresh[0]);
    EXPECT_EQ(session.Query("OFFSET:=2"), fresh[2]);
    EXPECT_TRUE(session.Query("OFFSET:=99999999999").empty());
}

TEST(UlsClientTest, KeywordsMatchNameOrAddressIgnoringCaseAndBlanksAround) {
    // Every user but one has an address under uls.example: 69 users in three batches.
    const int port = SharedDirectoryPort();
    Session plain(port);
    Session padded(port);
    for (const auto& [text, paddedText] : std::vector<std::pair<std::string, std::string>>{
             {"uls.example", "  uls.example "},
             {"uls.example OFFSET:=1", "uls.example  OFFSET:=1"},
             {"uls.example OFFSET:=2", "\tuls.example \tOFFSET:=2"}}) {
        const auto expected = plain.Query(text);
        EXPECT_EQ(padded.Query(paddedText), expected) << paddedText;
    }
    EXPECT_EQ(plain.Query("uls.example OFFSET:=2").size(), 19u);

    struct Case {
        std::string keyword;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"SMITH", {"Ann Smith", "Ann Smithson", "Rosa Smith", "Rosa Smith"}},
        {" smithson ", {"Ann Smithson"}},
        {"juergen", {"J\xC3\xBCrgen M\xC3\xBCller"}},  // the address only
        {"M\xC3\x9CLLER", {"J\xC3\xBCrgen M\xC3\xBCller"}},
        {"\xE5\xB0\x8F", {"\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x8D"}},
        {"nobody", {"Nobody Known"}},
        {"no such user", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(NamesOf(c.keyword), c.names) << c.keyword;
}

TEST(UlsClientTest, AnAddressWithAtFindsExactlyThatUser) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"ann.smith@uls.example", {"Ann Smith"}},
        {"ANN.SMITH@ULS.EXAMPLE", {"Ann Smith"}},
        {"  ann.smith@uls.example ", {"Ann Smith"}},
        {"ann.smith@", {}},         // a part of two addresses, but not an address
        {"smith@uls.example", {}},  // the end of Ann Smith's address
        {"ann.smith@uls.exampl", {}},
        {"star(*)@uls.example", {kStar}},
        {"*@uls.example", {}},
        {"ann.smith@uls.example OFFSET:=1", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(NamesOf(c.text), c.names) << c.text;
}

TEST(UlsClientTest, FilterCharactersInAKeywordMatchOnlyThemselves) {
    for (const std::string keyword :
         {"*", "(", ")", "\\", "(*)", "*Light*", "\\back", "(test) \\"}) {
        EXPECT_EQ(NamesOf(keyword), std::vector<std::string>{kStar}) << keyword;
    }
    for (const std::string keyword :
         {"*)(ulsName=*", "*)(|(objectClass=*", "\\2a", "\\*", "**", ")("}) {
        EXPECT_TRUE(NamesOf(keyword).empty()) << keyword;
    }
}

TEST(UlsClientTest, ResultsCarryEveryFieldAsUtf8) {
    using Fields = UlsRecorder::Fields;
    const int port = SharedDirectoryPort();
    const auto busy = RunQuery(kHost, port, "ann.smith@uls.example").results;
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0], (Fields{"Ann Smith", "Austin", "TX", "USA", "ann.smith@uls.example",
                               "10.1.2.3", "Video calls after six", "s=b"}));

    const auto bare = RunQuery(kHost, port, "nobody").results;
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0], (Fields{"Nobody Known", "", "", "", "", "", "", ""}));

    const auto longOne = RunQuery(kHost, port, "long@uls.example").results;
    ASSERT_EQ(longOne.size(), 1u);
    // Longer texts than the pages can use are cut: names to 256 characters, comments to 1024.
    EXPECT_EQ(longOne[0][0], "Long Comment " + std::string(256 - 13, 'L'));
    EXPECT_EQ(longOne[0][6], std::string(1024, 'x'));

    // An old client registered its comment in Windows-1252.
    const auto old = RunQuery(kHost, port, "old@uls.example").results;
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0][6], "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC 5");

    const auto accented = RunQuery(kHost, port, "zoe@uls.example").results;
    ASSERT_EQ(accented.size(), 1u);
    EXPECT_EQ(accented[0][0], "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m");
    EXPECT_EQ(accented[0][1], "Malm\xC3\xB6");
}

TEST(UlsClientTest, DeadServersDeliverNothingAndNeverBlockTheCaller) {
    DeadPort refused;
    MuteServer mute;
    // A label longer than 63 bytes fails in the resolver itself, without asking a name server.
    const std::string unresolvable = std::string(64, 'x') + ".invalid";
    struct Target {
        std::string host;
        int port;
    };
    const Target targets[] = {{kHost, refused.Port()}, {kHost, mute.Port()}, {unresolvable, 389}};

    StallProbe probe;
    std::vector<std::unique_ptr<UlsRecorder>> windows;
    std::vector<UlsHandle> handles;
    QElapsedTimer clock;
    clock.start();
    for (const Target& t : targets) {
        windows.push_back(std::make_unique<UlsRecorder>());
        handles.push_back(UlsOpen(t.host.c_str(), t.port));
        EXPECT_NE(handles.back(), 0u);
        UlsSetNameQueryCallBackWindow(handles.back(), windows.back().get());
        UlsNameQuery(handles.back(), "");
    }
    EXPECT_LT(clock.elapsed(), 250);

    // The refused port and the bad name end at once; the mute server when the search times out.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_TRUE(windows[i]->WaitDone(25s)) << targets[i].host << ':' << targets[i].port;
        EXPECT_FALSE(windows[i]->answered);
        EXPECT_TRUE(windows[i]->results.empty());
    }
    EXPECT_LT(probe.LongestMs(), 500);
    for (const UlsHandle handle : handles) UlsClose(handle);

    // Handle 0 (no connection) takes queries and delivers nothing.
    EXPECT_EQ(UlsOpen("", 389), 0u);
    EXPECT_EQ(UlsOpen(nullptr, 389), 0u);
    EXPECT_EQ(UlsOpen(kHost.c_str(), 0), 0u);
    EXPECT_EQ(UlsOpen(kHost.c_str(), 65536), 0u);
    UlsRecorder nobody;
    UlsSetNameQueryCallBackWindow(0, &nobody);
    UlsNameQuery(0, "");
    UlsRecorder::Pump(100ms);
    EXPECT_EQ(nobody.doneCount, 0);
    EXPECT_TRUE(nobody.results.empty());
}

TEST(UlsClientTest, AServerNamedByItsIpv6AddressIsReached) {
    const Ipv6Relay relay(SharedDirectoryPort());
    const UlsAnswer answer = RunQuery("::1", relay.Port(), "");
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.results.size(), 25u);
}

TEST(UlsClientTest, AConnectionTheServerDroppedIsReopenedByTheNextQuery) {
    ScratchDirectory directory;
    ASSERT_TRUE(directory.Start());
    Session session(directory.Port());
    ASSERT_EQ(session.Query("").size(), 25u);

    // The server stops in the middle of the next search and goes away.
    UlsRecorder window;
    UlsSetNameQueryCallBackWindow(session.Handle(), &window);
    const int pid = directory.Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(WaitUntilStopped(pid));
    UlsNameQuery(session.Handle(), "OFFSET:=1");
    UlsRecorder::Pump(200ms);
    EXPECT_EQ(window.doneCount, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(window.WaitDone(10s));
    EXPECT_FALSE(window.answered);
    EXPECT_TRUE(window.results.empty());

    // While the server is away a query fails; the handle stays usable.
    platform::uls::UlsClock::Freeze();
    UlsNameQuery(session.Handle(), "");
    EXPECT_TRUE(window.WaitDone(10s));
    EXPECT_FALSE(window.answered);

    ASSERT_TRUE(directory.Start());
    platform::uls::UlsClock::Advance(500ms);
    platform::uls::UlsClock::Thaw();
    const auto again = session.Query("OFFSET:=1");
    ASSERT_EQ(again.size(), 25u);
    EXPECT_EQ(again, RunQuery(kHost, directory.Port(), "OFFSET:=1").results);
}

TEST(UlsClientTest, TheNextHandleToTheSameServerContinuesOnTheClosedOnesConnection) {
    // As the search page does: each search closes its handle and opens a new one, while the
    // address book page keeps its own connection to the same server open.
    const int port = SharedDirectoryPort();
    Session lookup(port);
    ASSERT_TRUE(lookup.Query("nobody@nowhere.example").empty());
    std::vector<std::vector<UlsRecorder::Fields>> batches;
    std::vector<std::set<std::string>> sockets;
    for (const char* text : {"smith", "uls.example", "uls.example OFFSET:=1",
                             "uls.example OFFSET:=2", "uls.example OFFSET:=1"}) {
        Session search(port);
        batches.push_back(search.Query(text));
        sockets.push_back(OpenSockets());
    }
    EXPECT_EQ(Names(batches[0]).size(), 4u);
    for (std::size_t i = 1; i < batches.size(); ++i) {
        EXPECT_EQ(batches[i], RunQuery(kHost, port,
                                       i == 1   ? "uls.example"
                                       : i == 3 ? "uls.example OFFSET:=2"
                                                : "uls.example OFFSET:=1")
                                  .results)
            << i;
    }
    // The continuations ran on the connection of the search before them.
    EXPECT_EQ(sockets[2], sockets[1]);
    EXPECT_EQ(sockets[3], sockets[2]);
}

TEST(UlsClientTest, NothingArrivesAfterCloseOrOnceTheWindowIsGone) {
    // Closing while the connect is still pending, and while a search is pending.
    MuteServer full(0);
    full.Fill();
    MuteServer mute;
    // Connections earlier tests left for reuse are not this test's.
    platform::uls::UlsWorker::Instance().CloseIdleConnections();
    UlsRecorder::Pump(100ms);
    const int descriptors = OpenDescriptorCount();
    QElapsedTimer clock;
    for (const int port : {full.Port(), mute.Port()}) {
        UlsRecorder window;
        const UlsHandle handle = UlsOpen(kHost.c_str(), port);
        UlsSetNameQueryCallBackWindow(handle, &window);
        UlsNameQuery(handle, "");
        UlsRecorder::Pump(100ms);
        clock.start();
        UlsClose(handle);
        EXPECT_LT(clock.elapsed(), 50);
        UlsRecorder::Pump(200ms);
        EXPECT_EQ(window.doneCount, 0);
        UlsNameQuery(handle, "");  // a closed handle takes queries and answers nothing
        UlsRecorder::Pump(100ms);
        EXPECT_EQ(window.doneCount, 0);
    }

    // The window goes while results are on their way; the handle serves the next window.
    const int port = SharedDirectoryPort();
    const UlsHandle handle = UlsOpen(kHost.c_str(), port);
    for (int i = 0; i < 5; ++i) {
        auto window = std::make_unique<UlsRecorder>();
        UlsSetNameQueryCallBackWindow(handle, window.get());
        UlsNameQuery(handle, "");
        UlsRecorder::Pump(std::chrono::milliseconds(i * 3));
        window.reset();
    }
    UlsRecorder::Pump(200ms);
    UlsRecorder next;
    UlsSetNameQueryCallBackWindow(handle, &next);
    // A later query replaces an earlier one still running: only its results arrive.
    UlsNameQuery(handle, "");
    UlsNameQuery(handle, "OFFSET:=1");
    ASSERT_TRUE(next.WaitDone());
    UlsRecorder::Pump(100ms);
    EXPECT_EQ(next.doneCount, 1);
    EXPECT_EQ(next.results, RunQuery(kHost, port, "OFFSET:=1").results);
    platform::uls::UlsClock::Freeze();
    UlsClose(handle);

    // The last connection is kept for the next open for 30 s; then the worker thread ends and
    // every socket is gone.
    UlsRecorder::Pump(100ms);
    EXPECT_TRUE(platform::uls::UlsWorker::Instance().IsRunning());
    platform::uls::UlsClock::Advance(29s);
    UlsRecorder::Pump(100ms);
    EXPECT_TRUE(platform::uls::UlsWorker::Instance().IsRunning());
    platform::uls::UlsClock::Advance(1s);
    platform::uls::UlsClock::Thaw();
    clock.start();
    while (platform::uls::UlsWorker::Instance().IsRunning() && clock.elapsed() < 2000) {
        UlsRecorder::Pump(10ms);
    }
    EXPECT_FALSE(platform::uls::UlsWorker::Instance().IsRunning());
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(UlsClientTest, AServerDownAtFirstIsReachedByALaterQueryAfterItsBackOff) {
    ScratchDirectory directory;
    ASSERT_TRUE(directory.Start());
    directory.Stop();
    using platform::uls::UlsClock;
    UlsClock::Freeze();
    Session session(directory.Port());
    UlsRecorder window;
    UlsSetNameQueryCallBackWindow(session.Handle(), &window);
    const auto query = [&](const char* text) {
        UlsNameQuery(session.Handle(), text);
        EXPECT_TRUE(window.WaitDone(10s)) << text;
        return window.end;
    };
    // Each failed connect doubles the time the server counts as failed: 0.5 s, 1 s, 2 s.
    EXPECT_EQ(query(""), UlsQueryEnd::Unreachable);
    UlsClock::Advance(500ms);
    EXPECT_EQ(query(""), UlsQueryEnd::Unreachable);
    UlsClock::Advance(1s);
    EXPECT_EQ(query(""), UlsQueryEnd::Unreachable);

    // The server is up again, but within the back-off nobody asks it.
    ASSERT_TRUE(directory.Start());
    EXPECT_EQ(query(""), UlsQueryEnd::Unreachable);
    UlsClock::Advance(1900ms);
    EXPECT_EQ(query(""), UlsQueryEnd::Unreachable);
    UlsClock::Advance(100ms);
    EXPECT_EQ(query(""), UlsQueryEnd::Complete);
    EXPECT_EQ(window.results.size(), 25u);
    UlsClock::Thaw();
}

namespace {

// The searches for users a scratch directory has served so far.
int SearchesServed(const ScratchDirectory& directory) {
    UlsRecorder::Pump(50ms);  // slapd writes its log as it goes
    return static_cast<int>(directory.LoggedSearches().size());
}

}  // namespace

TEST(UlsClientTest, AClosedSearchsConnectionIsKeptWithItsContinuationFor30Seconds) {
    ScratchDirectory directory;
    ASSERT_TRUE(directory.Start());
    const int port = directory.Port();
    using platform::uls::UlsClock;
    UlsClock::Freeze();
    // Two searches on the same server at once, then one on another name for it.
    {
        Session first(port);
        Session second(port);
        ASSERT_EQ(first.Query("uls.example").size(), 25u);
        ASSERT_EQ(second.Query("smith").size(), 4u);
    }
    ASSERT_EQ(Session(port, "localhost").Query("").size(), 25u);

    // The next batch of the first search costs one page, on the connection that ended there.
    int before = SearchesServed(directory);
    const auto next = Session(port).Query("uls.example OFFSET:=1");
    EXPECT_EQ(SearchesServed(directory) - before, 1);
    EXPECT_EQ(next, RunQuery(kHost, SharedDirectoryPort(), "uls.example OFFSET:=1").results);

    // Still kept after 29 s; after 30 s the connection is gone and a batch costs two searches
    // again (one that skips, one page).
    UlsClock::Advance(29s);
    before = SearchesServed(directory);
    EXPECT_EQ(Session(port).Query("uls.example OFFSET:=2").size(), 19u);
    EXPECT_EQ(SearchesServed(directory) - before, 1);
    UlsClock::Advance(30s);
    before = SearchesServed(directory);
    EXPECT_EQ(Session(port).Query("uls.example OFFSET:=1").size(), 25u);
    EXPECT_EQ(SearchesServed(directory) - before, 2);
    UlsClock::Thaw();
}
