#pragma once

#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsQueryDoneEvent.h"
#include "support/TempDir.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The port of the directory that CTest starts for the suite (the seed users), read from the
// folder that VELMORA_ULS_DIRECTORY names. Fails the test when there is none.
int SharedDirectoryPort();

// Runs a script of tools/directory (VELMORA_DIRECTORY_TOOLS) with arguments; answers its
// exit status and its standard output.
int RunDirectoryTool(const std::string& tool, const std::vector<std::string>& arguments,
                     std::string* output = nullptr);

// A directory of the test's own, in a scratch folder, that the test may stop and start again.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Starts slapd (on its former port after the first start), loading the sample users or
    // the given LDIF on the first start, with start-directory's further options; false when it
    // did not start.
    bool Start(const std::string& ldif = {}, const std::vector<std::string>& options = {});
    void Stop();
    int Port() const { return m_port; }
    int Pid() const;  // the running slapd's process id, 0 when none
    const std::filesystem::path& Folder() const { return m_dir.Path(); }
    // The directory's own folder, which start-directory fills.
    std::filesystem::path DataFolder() const { return m_dir.Path() / "slapd"; }
    // The filters of the searches for users that slapd has logged so far, oldest first; the
    // root DSE that each new connection reads for its base is none of them.
    std::vector<std::string> LoggedSearches() const;

  private:
    TempDir m_dir;
    int m_port = 0;
};

// A socket on 127.0.0.1 that listens but never accepts: the kernel completes connections into
// its backlog and nothing ever answers. With backlog 0 and Fill(), a further connect is left
// pending.
class MuteServer {
  public:
    explicit MuteServer(int backlog = 16);
    ~MuteServer();
    MuteServer(const MuteServer&) = delete;
    MuteServer& operator=(const MuteServer&) = delete;
    int Port() const { return m_port; }
    // Fills the backlog, so that new connects wait.
    void Fill();

  private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_clients;
};

// A port on 127.0.0.1 where nothing listens (held bound, so nobody else takes it meanwhile).
class DeadPort {
  public:
    DeadPort();
    ~DeadPort();
    DeadPort(const DeadPort&) = delete;
    DeadPort& operator=(const DeadPort&) = delete;
    int Port() const { return m_port; }

  private:
    int m_fd = -1;
    int m_port = 0;
};

// One 264-byte uls.dat record: the name zero-filled to 256 bytes, the port, reserved zeros.
std::string UlsDatRecord(const std::string& name, std::uint16_t port);

// A window that records the ULS events it receives.
class UlsRecorder : public QObject {
  public:
    using Fields = std::array<std::string, 8>;
    std::vector<Fields> results;
    int doneCount = 0;
    bool answered = false;
    std::string problem;  // the last query's, when it failed
    UlsQueryEnd end = UlsQueryEnd::Failed;

    // Runs the event loop until one more query has ended than the earlier calls waited for, or
    // the time has passed; false on time-out.
    bool WaitDone(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Runs the event loop for a while, delivering whatever arrives.
    static void Pump(std::chrono::milliseconds time);

  protected:
    bool event(QEvent* event) override;

  private:
    int m_awaited = 0;
};

// Opens a connection, sends one query, waits for its end and closes it.
struct UlsAnswer {
    std::vector<UlsRecorder::Fields> results;
    bool answered = false;
    bool ended = false;
    std::string problem;
    UlsQueryEnd end = UlsQueryEnd::Failed;
};
UlsAnswer RunQuery(const std::string& server, int port, const std::string& text);
// The same with connection settings of the test's instead of those of Uls.ini.
UlsAnswer RunQuery(const std::string& server, int port, const std::string& text,
                   const platform::uls::UlsConnectionSettings& settings);

// The names (field 0) of a list of results.
std::vector<std::string> Names(const std::vector<UlsRecorder::Fields>& results);

// The number of open file descriptors of the process.
int OpenDescriptorCount();

}  // namespace testing_support
