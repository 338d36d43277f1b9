// The ULS client on a directory of generated users (100,000 by default): the empty keyword's
// first batch and batch 100 right after batch 99, from UlsNameQuery to the 25th result
// delivered, against `ldapsearch -z 25` of the same filter on the same slapd; batch 100 as the
// search page sends it (a new handle after batch 99 on the closed one) and as a new handle's
// first query; the server's own cost of a page of the paged-results control and of a
// virtual-list-view window, on one connection; the creation of 10 connections to servers that
// never answer; and the longest stall of the event loop meanwhile (a 1 ms timer).
//
//     uls_bench [--users N] [--runs R]
#include "directory/CUlsConnection.h"
#include "platform/uls/Uls.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsResultEvent.h"
#include "platform/uls/UlsWorker.h"
#include "support/BenchArguments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <ldap.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string kFilter = "(objectClass=ulsUser)";
const QStringList kAttributes = {"ulsName",  "ulsCity",      "ulsState",    "ulsCountry",
                                 "ulsEmail", "ulsIpAddress", "ulsComments", "ulsStatus"};

double Ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

std::string Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        throw std::runtime_error("failed: " + program.toStdString() + "\n" +
                                 process.readAllStandardError().toStdString());
    }
    return process.readAllStandardOutput().toStdString();
}

struct Stats {
    std::vector<double> ms;
    double Median() const {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void Report(const char* what, const Stats& s) {
    std::printf("%-58s median %8.2f ms   min %8.2f   max %8.2f\n", what, s.Median(), s.Min(),
                s.Max());
}

// The window of a query: stops the event loop at the 25th result or at the query's end, and
// keeps the time of the 25th result.
class Receiver : public QObject {
  public:
    explicit Receiver(QEventLoop& loop) : m_loop(loop) {}
    QElapsedTimer clock;
    qint64 at25 = -1;
    int results = 0;
    bool done = false;

    bool event(QEvent* event) override {
        if (event->type() == UlsResultEvent::Type()) {
            if (++results == kUlsBatchSize) {
                at25 = clock.nsecsElapsed();
                m_loop.quit();
            }
            return true;
        }
        if (event->type() == UlsQueryDoneEvent::Type()) {
            done = true;
            m_loop.quit();
            return true;
        }
        return QObject::event(event);
    }

  private:
    QEventLoop& m_loop;
};

// The longest gap between two runs of a 1 ms timer on the event loop, per active period.
class StallProbe {
  public:
    StallProbe() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_active) m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    void SetActive(bool active) {
        if (m_active && !active) m_periods.ms.push_back(Ms(m_longest));
        m_active = active;
        m_longest = 0;
        m_clock.restart();
    }
    const Stats& Periods() const { return m_periods; }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    bool m_active = false;
    Stats m_periods;
};

// Sends a query on the handle and runs the event loop until its 25th result (or its end);
// answers the time from UlsNameQuery to the 25th result, or -1 when fewer came.
double TimeQuery(UlsHandle handle, const char* text) {
    QEventLoop loop;
    Receiver window(loop);
    UlsSetNameQueryCallBackWindow(handle, &window);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window.clock.start();
    UlsNameQuery(handle, text);
    loop.exec();
    if (window.at25 < 0) return -1;
    if (!window.done) {  // let the query end, so the next one starts on a quiet connection
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return Ms(window.at25);
}

double Must(double ms, const char* what) {
    if (ms < 0) throw std::runtime_error(std::string("no 25 results for ") + what);
    return ms;
}

// From UlsOpen of a new handle until its query's 25th result, as a new search page costs.
double TimeOnNewHandle(int port, const char* text, const char* what) {
    QElapsedTimer clock;
    clock.start();
    const UlsHandle handle = UlsOpen("127.0.0.1", port);
    Must(TimeQuery(handle, text), what);
    const double ms = Ms(clock.nsecsElapsed());
    UlsClose(handle);
    return ms;
}

// One synchronous search on a connected LDAP session, with the given controls.
double TimeRaw(LDAP* ld, LDAPControl** controls, int* entries) {
    char* attrs[9];
    std::vector<std::string> names;
    for (const QString& a : kAttributes) names.push_back(a.toStdString());
    for (int i = 0; i < 8; ++i) attrs[i] = names[static_cast<std::size_t>(i)].data();
    attrs[8] = nullptr;
    QElapsedTimer clock;
    clock.start();
    LDAPMessage* result = nullptr;
    const int rc = ldap_search_ext_s(ld, "o=uls", LDAP_SCOPE_SUBTREE, kFilter.c_str(), attrs, 0,
                                     controls, nullptr, nullptr, 0, &result);
    const qint64 ns = clock.nsecsElapsed();
    *entries = result ? ldap_count_entries(ld, result) : 0;
    ldap_msgfree(result);
    if (rc != LDAP_SUCCESS)
        throw std::runtime_error(std::string("raw search: ") + ldap_err2string(rc));
    return Ms(ns);
}

// Reads `skip` users with a paged search (bare names, not timed), then times the next page of
// 25 with the server's cookie.
double TimePageAfter(LDAP* ld, int skip) {
    char noAttributes[] = LDAP_NO_ATTRS;
    char* bare[] = {noAttributes, nullptr};
    LDAPControl* paged = nullptr;
    ldap_create_page_control(ld, skip, nullptr, 1, &paged);
    LDAPControl* controls[] = {paged, nullptr};
    LDAPMessage* result = nullptr;
    int rc = ldap_search_ext_s(ld, "o=uls", LDAP_SCOPE_SUBTREE, kFilter.c_str(), bare, 0, controls,
                               nullptr, nullptr, 0, &result);
    ldap_control_free(paged);
    LDAPControl** returned = nullptr;
    LDAPMessage* final = result ? ldap_first_message(ld, result) : nullptr;
    while (final && ldap_msgtype(final) != LDAP_RES_SEARCH_RESULT)
        final = ldap_next_message(ld, final);
    berval cookie{};
    if (rc != LDAP_SUCCESS || !final ||
        ldap_parse_result(ld, final, &rc, nullptr, nullptr, nullptr, &returned, 0) !=
            LDAP_SUCCESS) {
        throw std::runtime_error("the skip search failed");
    }
    ber_int_t estimate = 0;
    LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr);
    if (!response ||
        ldap_parse_pageresponse_control(ld, response, &estimate, &cookie) != LDAP_SUCCESS) {
        throw std::runtime_error("no paged-results cookie");
    }
    ldap_controls_free(returned);
    ldap_msgfree(result);
    ldap_create_page_control(ld, 25, &cookie, 1, &paged);
    ber_memfree(cookie.bv_val);
    LDAPControl* next[] = {paged, nullptr};
    int entries = 0;
    const double ms = TimeRaw(ld, next, &entries);
    ldap_control_free(paged);
    if (entries != 25) throw std::runtime_error("the page after the skip has fewer than 25");
    return ms;
}

// A connected LDAP session: the root entry is read once, so the connection is made.
LDAP* Connect(const QString& url) {
    LDAP* ld = nullptr;
    ldap_initialize(&ld, url.toStdString().c_str());
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    LDAPMessage* result = nullptr;
    char noAttributes[] = LDAP_NO_ATTRS;
    char* attrs[] = {noAttributes, nullptr};
    const int rc = ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attrs, 0, nullptr,
                                     nullptr, nullptr, 0, &result);
    ldap_msgfree(result);
    if (rc != LDAP_SUCCESS) throw std::runtime_error("cannot connect to the directory");
    return ld;
}

// The server's cost of one sorted window of 25 users from `offset` (sort + virtual list view).
// slapd keeps one sort per connection for the windows that follow: each window gets a fresh
// connection, made before the clock starts.
double TimeVlvWindow(const QString& url, int offset) {
    LDAP* ld = Connect(url);
    LDAPSortKey key{const_cast<char*>("ulsName"), nullptr, 0};
    LDAPSortKey* keys[] = {&key, nullptr};
    LDAPControl* sort = nullptr;
    ldap_create_sort_control(ld, keys, 1, &sort);
    LDAPVLVInfo info{};
    info.ldvlv_version = 1;
    info.ldvlv_before_count = 0;
    info.ldvlv_after_count = 24;
    info.ldvlv_offset = offset;
    info.ldvlv_count = 0;
    LDAPControl* vlv = nullptr;
    ldap_create_vlv_control(ld, &info, &vlv);
    LDAPControl* list[] = {sort, vlv, nullptr};
    int entries = 0;
    const double ms = TimeRaw(ld, list, &entries);
    if (entries != 25) throw std::runtime_error("a VLV window of fewer than 25");
    ldap_control_free(sort);
    ldap_control_free(vlv);
    ldap_unbind_ext(ld, nullptr, nullptr);
    return ms;
}

int ListeningSocket() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void WaitForWorkerEnd() {
    QElapsedTimer clock;
    clock.start();
    while (platform::uls::UlsWorker::Instance().IsRunning() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr const char* kUsage =
        "usage: uls_bench [--users N] [--runs N]\n"
        "  times the ULS client against a directory of N generated users (100000), N runs (15)\n";
    if (bench_support::AsksForHelp(argc, argv)) return bench_support::Help(kUsage);
    int users = 100000;
    int runs = 15;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        const auto number =
            i + 1 < argc ? bench_support::Number(argv[i + 1], 1, 100000000) : std::nullopt;
        if (!number || (arg != "--users" && arg != "--runs"))
            return bench_support::UsageError(kUsage);
        (arg == "--users" ? users : runs) = *number;
    }
    QCoreApplication app(argc, argv);
    const QString bin = VELMORA_BINARY_DIR "/bin/";
    const QString tools = VELMORA_SOURCE_DIR "/tools/directory/";

    std::string pattern = (std::filesystem::temp_directory_path() / "uls-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    const QString directory = QString::fromStdString((folder / "slapd").string());
    int status = 0;
    try {
        // The first measurement of the process: opens to servers that never answer, each time
        // with the worker thread to start.
        Stats opens;
        std::vector<int> mute;
        for (int i = 0; i < 10; ++i) mute.push_back(ListeningSocket());
        for (int r = 0; r < runs; ++r) {
            std::vector<std::unique_ptr<CUlsConnection>> connections;
            QElapsedTimer clock;
            clock.start();
            for (const int fd : mute) {
                connections.push_back(std::make_unique<CUlsConnection>("127.0.0.1", PortOf(fd)));
            }
            opens.ms.push_back(Ms(clock.nsecsElapsed()));
            connections.clear();
            WaitForWorkerEnd();
        }
        for (const int fd : mute) close(fd);

        std::fprintf(stderr, "uls_bench: generating and loading %d users\n", users);
        {
            std::ofstream ldif(folder / "users.ldif", std::ios::binary);
            ldif << Run(bin + "uls-ldif", {QString::number(users)});
        }
        const std::string started =
            Run(tools + "start-directory",
                {directory, "--ldif", QString::fromStdString((folder / "users.ldif").string())});
        const int port = std::stoi(started);
        const QString url = QString("ldap://127.0.0.1:%1/").arg(port);

        StallProbe probe;
        StallProbe idle;
        Stats ldapsearch, first, next, more100, fresh100, rawPage, rawPageNext, rawVlv0, rawVlv100;
        const QStringList searchArgs = QStringList{"-x", "-LLL", "-H",
                                                   url,  "-b",   "o=uls",
                                                   "-z", "25",   QString::fromStdString(kFilter)} +
                                       kAttributes;
        LDAP* ld = Connect(url);

        for (int r = 0; r < runs + 1; ++r) {
            const bool counted = r > 0;  // the first round opens the database files
            // ldapsearch, a process of its own as a user runs it (size limit 25: exit code 4).
            QElapsedTimer clock;
            clock.start();
            QProcess process;
            process.start("ldapsearch", searchArgs);
            process.waitForFinished(60000);
            const double searchMs = Ms(clock.nsecsElapsed());
            if (process.readAllStandardOutput().count("\ndn: ") + 1 < 25) {
                throw std::runtime_error("ldapsearch found fewer than 25 users");
            }

            // The same probe with nothing to do, for the machine's own scheduling delays.
            idle.SetActive(true);
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
            idle.SetActive(false);

            probe.SetActive(true);
            const UlsHandle handle = UlsOpen("127.0.0.1", port);
            // A query that finds nobody makes the connection, so the batches time the search.
            TimeQuery(handle, "nobody@nowhere.example");
            const double firstMs = Must(TimeQuery(handle, ""), "the first batch");
            TimeQuery(handle, "OFFSET:=99");
            const double nextMs = Must(TimeQuery(handle, "OFFSET:=100"), "batch 100");
            UlsClose(handle);

            const double freshMs =
                TimeOnNewHandle(port, "OFFSET:=100", "batch 100 on a fresh handle");

            // The search page's "More...": a new handle for batch 100 right after batch 99 on
            // the closed one, while the address book page holds a connection of its own.
            const UlsHandle lookup = UlsOpen("127.0.0.1", port);
            TimeQuery(lookup, "nobody@nowhere.example");
            const UlsHandle before = UlsOpen("127.0.0.1", port);
            Must(TimeQuery(before, "OFFSET:=99"), "batch 99");
            UlsClose(before);
            const double moreMs = TimeOnNewHandle(port, "OFFSET:=100", "batch 100 after More...");
            UlsClose(lookup);
            probe.SetActive(false);

            // The server's cost of one window either way, on one connection.
            int entries = 0;
            LDAPControl* paged = nullptr;
            ldap_create_page_control(ld, 25, nullptr, 1, &paged);
            LDAPControl* pagedList[] = {paged, nullptr};
            const double pageMs = TimeRaw(ld, pagedList, &entries);
            ldap_control_free(paged);
            // The page after 99 pages: the skip is not timed, only the page with the cookie.
            const double pageNextMs = TimePageAfter(ld, 99 * 25);
            const double vlvMs[2] = {TimeVlvWindow(url, 1), TimeVlvWindow(url, 2501)};
            if (!counted) continue;
            ldapsearch.ms.push_back(searchMs);
            first.ms.push_back(firstMs);
            next.ms.push_back(nextMs);
            fresh100.ms.push_back(freshMs);
            more100.ms.push_back(moreMs);
            rawPage.ms.push_back(pageMs);
            rawPageNext.ms.push_back(pageNextMs);
            rawVlv0.ms.push_back(vlvMs[0]);
            rawVlv100.ms.push_back(vlvMs[1]);
        }
        ldap_unbind_ext(ld, nullptr, nullptr);

        std::printf("ULS client on %d users, %d runs\n", users, runs);
        Report("ldapsearch -z 25 (a process: start, bind, search)", ldapsearch);
        Report("first batch, UlsNameQuery to 25th result", first);
        Report("batch 100 right after batch 99, same handle", next);
        Report("batch 100 on a new handle after batch 99 on the closed one", more100);
        Report("batch 100 as a new handle's first query (UlsOpen to 25th)", fresh100);
        Report("server: one paged-results page of 25", rawPage);
        Report("server: the paged-results page after 99 pages", rawPageNext);
        Report("server: sort + VLV window of 25 at offset 1", rawVlv0);
        Report("server: sort + VLV window of 25 at offset 2501", rawVlv100);
        Report("10 CUlsConnection to mute servers (calling thread)", opens);
        Report("longest event-loop stall (1 ms timer) per run of searches", probe.Periods());
        Report("the same probe, 50 ms with nothing to do, per run", idle.Periods());
        std::printf(
            "targets: first/ldapsearch %.2f (<= 1.3), next/first %.2f (<= 1.3), "
            "10 opens %.3f ms max (< 5), stall %.2f ms median, %.2f max (<= 16)\n",
            first.Median() / ldapsearch.Median(), next.Median() / first.Median(), opens.Max(),
            probe.Periods().Median(), probe.Periods().Max());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uls_bench: %s\n", e.what());
        status = 1;
    }
    QProcess::execute(tools + "stop-directory", {directory});
    std::filesystem::remove_all(folder);
    return status;
}
