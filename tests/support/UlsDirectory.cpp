/*
 * Gives ULS tests servers to talk to and a way to collect the answers: a shared directory found by
 * its port file, a scratch one run by scripts, and loopback sockets that stay silent or refuse.
 * RunQuery shows the client's path: a UlsRecorder is set as the callback window, the query is
 * sent, and WaitDone runs the event loop until the done event is in. Results reach the recorder as
 * Qt events, so nothing arrives unless WaitDone, Pump or another event loop runs.
 */
#include "support/UlsDirectory.h"

#include "platform/uls/Uls.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "platform/uls/UlsResultEvent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace testing_support {
namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname writes back into
// address. The caller owns the descriptor and closes it.
int BoundSocket(sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot bind a loopback socket";
    }
    return fd;
}

}  // namespace

int SharedDirectoryPort() {
    const char* folder = std::getenv("VELMORA_ULS_DIRECTORY");
    if (!folder) {
        ADD_FAILURE() << "VELMORA_ULS_DIRECTORY is not set (run the tests through ctest)";
        return 0;
    }
    std::ifstream file(std::string(folder) + "/port");
    int port = 0;
    file >> port;
    // A missing file and one without a number both leave port at 0.
    if (port == 0) ADD_FAILURE() << "no directory runs in " << folder;
    return port;
}

int RunDirectoryTool(const std::string& tool, const std::vector<std::string>& arguments,
                     std::string* output) {
    const char* tools = std::getenv("VELMORA_DIRECTORY_TOOLS");
    if (!tools) {
        ADD_FAILURE() << "VELMORA_DIRECTORY_TOOLS is not set (run the tests through ctest)";
        return -1;
    }
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(std::string(tools) + "/" + tool), args);
    // Also false when the program could not start; the second wait collects the killed child
    // before process is destroyed.
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << tool << " did not finish";
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output) *output = process.readAllStandardOutput().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

ScratchDirectory::ScratchDirectory() = default;

ScratchDirectory::~ScratchDirectory() { Stop(); }

bool ScratchDirectory::Start(const std::string& ldif, const std::vector<std::string>& options) {
    std::vector<std::string> args = {DataFolder().string()};
    // From the second start on the former port is asked for, so clients that know it can
    // reconnect.
    if (m_port != 0) args.push_back(std::to_string(m_port));
    if (!ldif.empty()) args.insert(args.end(), {"--ldif", ldif});
    args.insert(args.end(), options.begin(), options.end());
    std::string output;
    if (RunDirectoryTool("start-directory", args, &output) != 0) return false;
    // Takes the last line: in "ready\n3890\n" the search starts at the final 0, finds the first
    // line break and leaves 3890. With a single line it finds none, and npos + 1 is 0, the start
    // of the output.
    m_port = std::stoi(output.substr(output.find_last_of('\n', output.size() - 2) + 1));
    return true;
}

void ScratchDirectory::Stop() {
    // The destructor calls this even after an earlier Stop, so the script may run with nothing to
    // stop.
    RunDirectoryTool("stop-directory", {(m_dir.Path() / "slapd").string()});
}

int ScratchDirectory::Pid() const {
    std::ifstream file(m_dir.Path() / "slapd" / "slapd.pid");
    int pid = 0;
    file >> pid;
    return pid;
}

std::vector<std::string> ScratchDirectory::LoggedSearches() const {
    std::ifstream log(m_dir.Path() / "slapd" / "slapd.log");
    std::vector<std::string> filters;
    for (std::string line; std::getline(log, line);) {
        const std::size_t filter = line.find("filter=");
        if (line.find(" SRCH base=") == std::string::npos || filter == std::string::npos ||
            line.find(" SRCH base=\"\"") != std::string::npos) {
            continue;
        }
        filters.push_back(line.substr(filter));
    }
    return filters;
}

std::string UlsDatRecord(const std::string& name, std::uint16_t port) {
    std::string record(264, '\0');
    // At most 255 bytes, so the name keeps a closing zero; the port goes low byte first, 389
    // (0x0185) as 0x85, 0x01.
    name.copy(record.data(), std::min<std::size_t>(name.size(), 255));
    record[256] = static_cast<char>(port & 0xFF);
    record[257] = static_cast<char>(port >> 8);
    return record;
}

MuteServer::MuteServer(int backlog) {
    sockaddr_in address;
    m_fd = BoundSocket(address);
    m_port = ntohs(address.sin_port);
    if (listen(m_fd, backlog) != 0) ADD_FAILURE() << "cannot listen on a loopback socket";
}

MuteServer::~MuteServer() {
    for (const int fd : m_clients) close(fd);
    close(m_fd);
}

void MuteServer::Fill() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    // With a full backlog the kernel drops further handshakes; two connects fill backlog 0.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, so a connect that stays pending does not hold up the test; the sockets
        // stay open until the destructor to keep their places.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        m_clients.push_back(fd);
    }
    UlsRecorder::Pump(std::chrono::milliseconds(50));
}

// Bound but never listening, so the kernel refuses connects at once while the port stays taken.
DeadPort::DeadPort() {
    sockaddr_in address;
    m_fd = BoundSocket(address);
    m_port = ntohs(address.sin_port);
}

DeadPort::~DeadPort() { close(m_fd); }

bool UlsRecorder::event(QEvent* event) {
    if (event->type() == UlsResultEvent::Type()) {
        const UlsResult& r = static_cast<UlsResultEvent*>(event)->Result();
        // The order sets the field numbers; Names relies on the name being 0. Results pile up over
        // queries, while the done fields below keep the last one.
        results.push_back(
            {r.name, r.city, r.state, r.country, r.email, r.ipAddress, r.comments, r.status});
        return true;
    }
    if (event->type() == UlsQueryDoneEvent::Type()) {
        ++doneCount;
        answered = static_cast<UlsQueryDoneEvent*>(event)->Answered();
        problem = static_cast<UlsQueryDoneEvent*>(event)->Problem();
        end = static_cast<UlsQueryDoneEvent*>(event)->End();
        return true;
    }
    return QObject::event(event);
}

bool UlsRecorder::WaitDone(std::chrono::milliseconds timeout) {
    // Counts up even when the wait then times out, so a late end is charged to its own query:
    // after one time-out the next call needs doneCount 2. An end that came before the call is not
    // lost.
    ++m_awaited;
    QDeadlineTimer deadline(timeout);
    while (doneCount < m_awaited && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return doneCount >= m_awaited;
}

void UlsRecorder::Pump(std::chrono::milliseconds time) {
    QDeadlineTimer deadline(time);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

UlsAnswer RunQuery(const std::string& server, int port, const std::string& text) {
    return RunQuery(server, port, text, platform::uls::UlsConnectionSettings::Read(server, port));
}

UlsAnswer RunQuery(const std::string& server, int port, const std::string& text,
                   const platform::uls::UlsConnectionSettings& settings) {
    UlsRecorder window;
    const UlsHandle handle = UlsOpenWithSettings(server.c_str(), port, settings);
    // Set before the query, so its events have a receiver; window outlives the handle, which is
    // closed below.
    UlsSetNameQueryCallBackWindow(handle, &window);
    UlsNameQuery(handle, text.c_str());
    UlsAnswer answer;
    answer.ended = window.WaitDone();
    UlsClose(handle);
    answer.results = window.results;
    answer.answered = window.answered;
    answer.problem = window.problem;
    answer.end = window.end;
    return answer;
}

std::vector<std::string> Names(const std::vector<UlsRecorder::Fields>& results) {
    std::vector<std::string> names;
    for (const auto& r : results) names.push_back(r[0]);
    return names;
}

int OpenDescriptorCount() {
    int count = 0;
    // The iterator's own descriptor is counted too, which cancels out when two counts are
    // compared.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace testing_support
