// A provider and two read-only replicas that start-directory serves (syncprov, syncrepl
// refreshAndPersist): a user added at the provider reaches every replica at once, a replica
// killed and started again catches up, and no replica takes a change of its own.
#include "support/UlsDirectory.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

const std::string kHost = "127.0.0.1";

std::string UserLdif(const std::string& id, const std::string& name) {
    return "dn: ulsId=" + id + ",o=uls\nobjectClass: ulsUser\nulsId: " + id + "\nulsName: " + name +
           "\nulsEmail: " + id + "@replica.example\nulsIpAddress: 10.6.0.1\n";
}

// ldapadd of one entry with the given connection arguments; answers its exit status.
int LdapAdd(const std::vector<QString>& connection, const std::string& ldif) {
    QProcess process;
    QStringList args(connection.begin(), connection.end());
    process.start("ldapadd", args);
    process.write(ldif.data(), static_cast<qint64>(ldif.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The provider's local socket as an ldapi URL.
QString LocalSocket(const ScratchDirectory& provider) {
    const QByteArray path = QByteArray::fromStdString((provider.DataFolder() / "ldapi").string());
    return "ldapi://" + QString::fromLatin1(path.toPercentEncoding());
}

// Milliseconds until `name` is found through the directory on `port`, or -1 after `limit`.
qint64 MillisecondsUntilFound(int port, const std::string& name, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
        const auto answer = RunQuery(kHost, port, name);
        if (answer.answered && Names(answer.results) == std::vector<std::string>{name}) {
            return clock.elapsed();
        }
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

TEST(UlsReplicaTest, AddsAtTheProviderReachEveryReplicaAndAKilledOneCatchesUp) {
    ScratchDirectory provider;
    ASSERT_TRUE(provider.Start({}, {"--provider"}));
    const std::string from = kHost + ":" + std::to_string(provider.Port());
    ScratchDirectory replicas[2];
    for (ScratchDirectory& replica : replicas) {
        ASSERT_TRUE(replica.Start({}, {"--replica-of", from}));
        // The first refresh brings the sample users.
        EXPECT_GE(MillisecondsUntilFound(replica.Port(), "Ann Smithson", 10s), 0);
    }

    ASSERT_EQ(LdapAdd({"-Q", "-Y", "EXTERNAL", "-H", LocalSocket(provider)},
                      UserLdif("r0001", "Rita Replica")),
              0);
    for (ScratchDirectory& replica : replicas) {
        const qint64 took = MillisecondsUntilFound(replica.Port(), "Rita Replica", 2s);
        EXPECT_GE(took, 0) << "not on the replica within 2 s";
        std::printf("replica on port %d: the added user found after %lld ms\n", replica.Port(),
                    static_cast<long long>(took));
    }

    // Killed outright, the first replica misses an add; started again, it catches up.
    ASSERT_GT(replicas[0].Pid(), 0);
    ASSERT_EQ(kill(replicas[0].Pid(), SIGKILL), 0);
    for (int i = 0; i < 200 && kill(replicas[0].Pid(), 0) == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(LdapAdd({"-Q", "-Y", "EXTERNAL", "-H", LocalSocket(provider)},
                      UserLdif("r0002", "Rudi Restart")),
              0);
    EXPECT_GE(MillisecondsUntilFound(replicas[1].Port(), "Rudi Restart", 2s), 0);
    ASSERT_TRUE(replicas[0].Start({}, {"--replica-of", from}));
    const qint64 caughtUp = MillisecondsUntilFound(replicas[0].Port(), "Rudi Restart", 10s);
    EXPECT_GE(caughtUp, 0);
    std::printf("restarted replica: the user added meanwhile found %lld ms after its start\n",
                static_cast<long long>(caughtUp));
    EXPECT_GE(MillisecondsUntilFound(replicas[0].Port(), "Rita Replica", 1s), 0);

    // Changes come from the provider's owner alone: not over the network, not at a replica.
    const QString network = QString::fromStdString("ldap://" + from);
    EXPECT_NE(LdapAdd({"-x", "-H", network}, UserLdif("r0003", "Nina Network")), 0);
    const QString replica = QString("ldap://127.0.0.1:%1").arg(replicas[1].Port());
    EXPECT_NE(LdapAdd({"-x", "-H", replica}, UserLdif("r0004", "Rex Refused")), 0);
    EXPECT_EQ(MillisecondsUntilFound(provider.Port(), "Nina Network", 200ms), -1);
}

}  // namespace
