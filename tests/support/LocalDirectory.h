#pragma once

// What the directory page tests share: a real slapd on loopback started by the project's
// start-directory with users of the test's own, uls.dat records written byte by byte, and ports
// where nothing answers.
#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct DirectoryUser {
    std::string name, city, state, country, email, ipAddress, comments, status;
};

// A local ULS directory holding the given users. The constructor fails the test (fatally, so
// call it inside ASSERT_NO_FATAL_FAILURE through Start) when slapd does not come up.
class LocalDirectory {
  public:
    LocalDirectory() = default;
    ~LocalDirectory();
    LocalDirectory(const LocalDirectory&) = delete;
    LocalDirectory& operator=(const LocalDirectory&) = delete;

    void Start(const std::vector<DirectoryUser>& users);
    void Stop();
    bool IsRunning() const { return m_port != 0; }
    int Port() const { return m_port; }

  private:
    TempDir m_folder;
    int m_port = 0;
};

// One uls.dat record: the name in a 256-byte field, the port, the two reserved numbers.
std::string UlsDatRecord(const std::string& name, std::uint16_t port);

// A loopback port where nothing listens (connections are refused).
int RefusingPort();

// A loopback socket that takes connections and never answers a byte; closed with the object.
class SilentServer {
  public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int Port() const { return m_port; }

  private:
    int m_socket = -1;
    int m_port = 0;
};

}  // namespace testing_support
