// Creating the control while uls.dat names ten servers that take connections and never answer:
// from DllGetClassObject to the control created, each time in a fresh process whose
// application object exists and whose module is loaded, so nothing is reused from an earlier
// creation. The address book page opens one connection per server as it is built.
//
//   control_creation_bench [REPETITIONS]
#include "platform/automation/IClassFactory.h"
#include "platform/automation/IUnknown.h"
#include "platform/automation/ModuleEntryPoints.h"
#include "platform/automation/ModuleLoader.h"
#include "support/BenchArguments.h"

#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace automation;
using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.<host> that nobody ever reads; answers its port.
int SilentServer(int host, int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<unsigned>(host - 1));
    socklen_t length = sizeof address;
    // The port is still zero here, so the system picks a free one and getsockname reads it back.
    // The kernel completes connections up to the backlog without an accept, so a client connects
    // and then waits for data.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return fd;
}

// Builds one 264-byte record: the name from offset 0, padded with zero bytes, and the port at 256
// and 257, low byte first. Port 40000 (0x9C40) is stored as 0x40, 0x9C. The name must be shorter
// than 256 bytes to stay clear of the port and keep a zero after it.
std::string UlsDatRecord(const std::string& name, int port) {
    std::string record(264, '\0');
    name.copy(record.data(), name.size());
    record[256] = static_cast<char>(port & 0xFF);
    record[257] = static_cast<char>(port >> 8);
    return record;
}

bool Entry(void* module, const char* name, void** entry) {
    std::string error;
    if (Succeeded(FindEntryPoint(module, name, entry, &error))) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// In a child: the application object, the module loaded, then the timed creation. Writes the
// milliseconds to `out`.
int CreateOnce(int out, int argc, char** argv) {
    QApplication app(argc, argv);
    void* module = nullptr;
    void* getClassObject = nullptr;
    std::string error;
    if (Failed(LoadModule(VELMORA_MODULE_PATH, &module, &error)) ||
        !Entry(module, "DllGetClassObject", &getClassObject)) {
        std::fprintf(stderr, "cannot load the module %s\n", error.c_str());
        return 1;
    }
    // The control's class, as its host knows it.
    const Guid clsid = *ParseGuid("{D07CBB06-9455-11CF-8205-0800099F18CA}");
    // The clock starts after the module is loaded and its entry point found, and stops before the
    // result is checked, sent or released.
    const auto start = Clock::now();
    IClassFactory* factory = nullptr;
    IUnknown* control = nullptr;
    // The && keeps CreateInstance from being called through a null factory when the first call
    // fails.
    const bool made = Succeeded(reinterpret_cast<DllGetClassObjectFunction*>(getClassObject)(
                          &clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
                      Succeeded(factory->CreateInstance(nullptr, IID_IUnknown,
                                                        reinterpret_cast<void**>(&control)));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!made) return 1;
    // The raw double can go through the pipe because reader and writer are the same program,
    // forked.
    if (::write(out, &ms, sizeof ms) != sizeof ms) return 1;
    control->Release();
    factory->Release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr const char* kUsage =
        "usage: control_creation_bench [REPETITIONS]\n"
        "  times creating the control in REPETITIONS fresh processes (10) while uls.dat names\n"
        "  ten servers that never answer\n";
    if (bench_support::AsksForHelp(argc, argv)) return bench_support::Help(kUsage);
    // The default 10 is converted to the optional that Number answers, so one test below catches a
    // bad or out-of-range argument.
    const auto given = argc > 1 ? bench_support::Number(argv[1], 1, 100000) : 10;
    if (argc > 2 || !given) return bench_support::UsageError(kUsage);
    const int repetitions = *given;
    const auto folder = std::filesystem::temp_directory_path() / "velmora-creation-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The children inherit this working directory and the environment set below, so both must be
    // in place before the first fork.
    std::filesystem::current_path(folder);
    setenv("VELMORA_CONFIG_DIR", folder.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    std::string servers;
    std::vector<int> sockets;
    for (int host = 1; host <= 10; ++host) {
        int port = 0;
        const int fd = SilentServer(host, &port);
        if (fd < 0) {
            std::fprintf(stderr, "cannot listen on 127.0.0.%d\n", host);
            return 1;
        }
        // The sockets stay open until the last child has ended; closing one earlier would turn a
        // silent server into one that refuses.
        sockets.push_back(fd);
        servers += UlsDatRecord("127.0.0." + std::to_string(host), port);
    }
    // The temporary stream is closed at the end of the statement, so the whole file is written
    // before a child can read it.
    std::ofstream("uls.dat", std::ios::binary).write(servers.data(), servers.size());

    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return 1;
        // The parent has no QApplication, so each child builds its own from a clean start.
        const pid_t child = fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            // CreateOnce has returned by now, so its application object is gone; _exit then skips
            // the exit handlers and static destructors copied from the parent.
            _exit(CreateOnce(pipeEnds[1], argc, argv));
        }
        ::close(pipeEnds[1]);
        double ms = -1;
        // With the parent's write end closed, a child that dies before writing gives end of file
        // here instead of a wait without end.
        const bool read = ::read(pipeEnds[0], &ms, sizeof ms) == sizeof ms;
        ::close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A time that arrived is still rejected if the child then crashed or failed while
        // releasing its objects.
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the creation failed\n");
            return 1;
        }
        times.push_back(ms);
    }
    for (const int fd : sockets) ::close(fd);
    std::sort(times.begin(), times.end());
    // With 10 times the median is times[5], the upper of the two middle values. At least one
    // repetition is required, so the index is valid.
    std::printf(
        "control creation with 10 silent servers: median %.2f ms, longest %.2f ms "
        "(%d fresh processes)\n",
        times[times.size() / 2], times.back(), repetitions);
    // Leaves the folder before it is removed, so the process does not stay in a deleted directory.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
