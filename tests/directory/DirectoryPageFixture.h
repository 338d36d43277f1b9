#pragma once

// What the directory page tests share: the address book fixture (a real address.mdb, a
// recording host, the main sheet), a settings folder of the test's own, a uls.dat written by
// the test, one real slapd per test suite with the users below, and waiting for results.
#include "../dialogs/AddressBookFixture.h"
#include "support/UlsDirectory.h"

#include <QAbstractItemView>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct DirectoryUser {
    std::string name, city, state, country, email, ipAddress, comments, status;
};

// An LDIF of the users, for start-directory.
std::string Ldif(const std::vector<DirectoryUser>& users);

// A directory of the test's own holding `users`; fails the test when it does not start.
void StartDirectory(ScratchDirectory& directory, const std::vector<DirectoryUser>& users);

// The users of the suite's directory, grouped by the domain of their e-mail address, so that
// each test searches for its own group: "page.example" (55 users, three batches),
// "sort.example", "busy.example", "wide.example", "call.example".
std::vector<DirectoryUser> DirectoryPageUsers();

class DirectoryPageTest : public AddressBookTest {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static ScratchDirectory& Directory();
    static int DirectoryPort() { return Directory().Port(); }

    // uls.dat in the current directory, one record per server, in this order.
    void WriteServers(const std::vector<std::pair<std::string, int>>& servers);
    // Pumps events until `done` holds or a few seconds passed; answers `done()`.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000);
    // Pumps events for a while, for tests that check that nothing arrives.
    static void Settle(int milliseconds = 300);

    std::string m_previousConfig;
};

}  // namespace testing_support
