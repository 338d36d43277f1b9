// What misbehaving directory servers cost the ULS client with its real deadlines (15 s without
// data, 60 s in all): for each kind of hostile answer, in a fresh process, the wall time from
// the query to its end and the growth of the process's peak resident memory; and the online
// lookup's load, 2,000 servers at once (half of them refuse, half answer), with the most
// sockets held and how long a search page query waits meanwhile. Run the lookup under the
// usual descriptor limit:
//
//     uls_hostile_bench                       # every hostile case, one process each
//     bash -c 'ulimit -n 1024; uls_hostile_bench --lookup PORT'   # PORT: a running directory
#include "platform/uls/Uls.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsWorker.h"
#include "support/HostileLdapServer.h"
#include "support/UlsDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing_support::HostileLdapServer;
using testing_support::PeakResidentBytes;
using testing_support::UlsRecorder;
using Answer = HostileLdapServer::Answer;

namespace {

struct Case {
    const char* name;
    Answer answer;
};
const Case kCases[] = {
    {"huge-length", Answer::HugeLength},
    {"endless-entries", Answer::EndlessEntries},
    {"garbage", Answer::Garbage},
    {"drip", Answer::Drip},
    {"cookie-4MiB", Answer::HugeCookie},
    {"values-200KiB", Answer::HugeValues},
    {"size-limit", Answer::EntriesThenSizeLimit},
    {"referral", Answer::EntriesThenReferral},
    {"dropped", Answer::EntriesThenDrop},
};

const char* EndName(UlsQueryEnd end) {
    switch (end) {
        case UlsQueryEnd::Complete:
            return "complete";
        case UlsQueryEnd::SizeLimit:
            return "size limit";
        case UlsQueryEnd::Referral:
            return "referral";
        case UlsQueryEnd::Broken:
            return "broken";
        case UlsQueryEnd::Failed:
            return "failed";
        case UlsQueryEnd::Unreachable:
            return "unreachable";
    }
    return "?";
}

// The server runs in a child process of its own, so that what it builds is not counted.
int RunCase(const Case& c, int argc, char** argv) {
    int toParent[2];
    int toChild[2];
    if (pipe(toParent) != 0 || pipe(toChild) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(toParent[0]);
        close(toChild[1]);
        // The drip sends one byte a second, as a slow hostile server would.
        HostileLdapServer server(c.answer, 25, 1s);
        const int port = server.Port();
        (void)!write(toParent[1], &port, sizeof(port));
        char ignored;
        (void)!read(toChild[0], &ignored, 1);  // until the parent is done
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    int port = 0;
    if (read(toParent[0], &port, sizeof(port)) != sizeof(port)) return 1;
    QCoreApplication app(argc, argv);
    const long before = PeakResidentBytes();
    QElapsedTimer clock;
    clock.start();
    UlsRecorder window;
    const UlsHandle handle = UlsOpen("127.0.0.1", port);
    UlsSetNameQueryCallBackWindow(handle, &window);
    UlsNameQuery(handle, "");
    const bool ended = window.WaitDone(120s);
    std::printf("%-16s %8.2f s  peak RSS +%6.1f MB  %2zu users  %s\n", c.name,
                static_cast<double>(clock.elapsed()) / 1000.0,
                static_cast<double>(PeakResidentBytes() - before) / 1048576.0,
                window.results.size(), EndName(window.end));
    UlsClose(handle);
    close(toChild[1]);
    waitpid(child, nullptr, 0);
    return ended ? 0 : 1;
}

int SocketCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:")) {
            ++count;
        }
    }
    return count;
}

int RunLookup(int port) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    testing_support::DeadPort dead;
    constexpr int kServers = 2000;
    std::vector<std::unique_ptr<UlsRecorder>> windows;
    std::vector<UlsHandle> handles;
    const int baseline = SocketCount();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kServers; ++i) {
        // Every other server refuses: a loopback address where nothing listens on the port.
        const bool refuses = i % 2 == 1;
        const std::string host =
            refuses ? "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(2 + i % 250)
                    : "127.0.0.1";
        windows.push_back(std::make_unique<UlsRecorder>());
        handles.push_back(UlsOpen(host.c_str(), refuses ? dead.Port() : port));
        UlsSetBackground(handles.back());
        UlsSetNameQueryCallBackWindow(handles.back(), windows.back().get());
        UlsNameQuery(handles.back(), "ann.smith@uls.example");
    }
    // The search page's query, sent while the lookup runs.
    UlsRecorder page;
    const UlsHandle pageHandle = UlsOpen("127.0.0.1", port);
    UlsSetNameQueryCallBackWindow(pageHandle, &page);
    UlsNameQuery(pageHandle, "");
    qint64 pageDone = -1;
    int most = 0;
    int ended = 0;
    int found = 0;
    int unreachable = 0;
    while (ended < kServers && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        most = std::max(most, SocketCount() - baseline);
        if (pageDone < 0 && page.doneCount > 0) pageDone = clock.elapsed();
        ended = found = unreachable = 0;
        for (const auto& w : windows) {
            if (w->doneCount == 0) continue;
            ++ended;
            if (!w->results.empty()) ++found;
            if (w->end == UlsQueryEnd::Unreachable) ++unreachable;
        }
    }
    std::printf(
        "lookup of %d servers (descriptor limit %llu): all ended after %.2f s, %d found "
        "the user, %d unreachable, at most %d sockets; the search page's query ended "
        "after %.3f s with %zu users\n",
        kServers, static_cast<unsigned long long>(files.rlim_cur),
        static_cast<double>(clock.elapsed()) / 1000.0, found, unreachable, most,
        static_cast<double>(pageDone) / 1000.0, page.results.size());
    for (const UlsHandle handle : handles) UlsClose(handle);
    UlsClose(pageHandle);
    return ended == kServers ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--case") {
        for (const Case& c : kCases) {
            if (args[1] == c.name) return RunCase(c, argc, argv);
        }
        return 2;
    }
    QCoreApplication app(argc, argv);
    if (args.size() == 2 && args[0] == "--lookup") return RunLookup(std::atoi(args[1].c_str()));
    if (!args.empty()) {
        std::fprintf(stderr, "usage: uls_hostile_bench [--lookup PORT]\n");
        return 2;
    }
    int status = 0;
    for (const Case& c : kCases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--case", c.name});
        if (!child.waitForFinished(180000) || child.exitCode() != 0) status = 1;
    }
    return status;
}
