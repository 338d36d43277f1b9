// Encrypted directory connections against real slapds: StartTLS and LDAPS with the private CA
// that start-directory makes, a CA that did not sign the server's certificate, a plain server
// under each policy, and a handshake that never completes beside a connection that works.
#include "platform/files/ConfigurationDirectory.h"
#include "platform/uls/Uls.h"
#include "support/UlsDirectory.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace std::chrono_literals;
using namespace testing_support;
using platform::uls::UlsConnectionSettings;

namespace {

// The tests below repeat this address as a literal, in the expected refusal text and in the
// section heading of Uls.ini, so a change here has to be made in both places too.
const std::string kHost = "127.0.0.1";
using Tls = UlsConnectionSettings::Tls;

// The defaults mean a connection that starts in plain text, with no CA file beside the system's
// store. `ldaps` has to go with a port that expects the handshake at once, as s_ldapsPort does; it
// does not choose the port itself.
UlsConnectionSettings WithTls(Tls tls, const std::string& caFile = {}, bool ldaps = false) {
    UlsConnectionSettings settings;
    settings.tls = tls;
    settings.caFile = caFile;
    settings.ldaps = ldaps;
    return settings;
}

// Gives 0 when the file is missing, empty or does not begin with a number, so a failed read looks
// like port 0 and not like an error.
int ReadPort(const std::filesystem::path& file) {
    std::ifstream in(file);
    int port = 0;
    in >> port;
    return port;
}

// One directory with TLS for every test of the suite: making its certificates takes a while.
class UlsTlsTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_directory = new ScratchDirectory();
        // The start comes first because ca.pem and ldaps-port are read from the data folder of
        // this running directory.
        ASSERT_TRUE(s_directory->Start({}, {"--tls"}));
        s_ldapsPort = ReadPort(s_directory->DataFolder() / "ldaps-port");
        // A CA of nobody's: its certificate is sound but signed nothing the server has.
        s_otherCa = new TempDir();
        // The folder made for this CA also holds the odd CA files of a later test. -nodes leaves
        // the key without a passphrase; openssl would otherwise ask for one, with nobody there to
        // type it.
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-days", "2", "-subj", "/CN=Another CA", "-keyout",
                       QString::fromStdString((*s_otherCa / "key.pem").string()), "-out",
                       QString::fromStdString((*s_otherCa / "ca.pem").string())});
        // This is false as well when openssl cannot be started, and the exit code means something
        // only once the process has finished.
        ASSERT_TRUE(openssl.waitForFinished(30000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also works when the set-up stopped at its
        // first assertion, before s_otherCa was made.
        delete s_directory;
        delete s_otherCa;
    }

    static int Port() { return s_directory->Port(); }
    static std::string Ca() { return (s_directory->DataFolder() / "ca.pem").string(); }
    static std::string OtherCa() { return (*s_otherCa / "ca.pem").string(); }

    // Pointers let the server start with the suite. Static objects would be built before main,
    // even in a run that selects none of these tests.
    static ScratchDirectory* s_directory;
    static TempDir* s_otherCa;
    static int s_ldapsPort;
};

ScratchDirectory* UlsTlsTest::s_directory = nullptr;
TempDir* UlsTlsTest::s_otherCa = nullptr;
int UlsTlsTest::s_ldapsPort = 0;

TEST_F(UlsTlsTest, TheRightCaGivesTheSameUsersOverStartTlsAndLdaps) {
    // The plain answer is the yardstick for all the cases below. Its names are checked first, so
    // that two empty answers cannot pass for equal ones.
    const auto plain = RunQuery(kHost, SharedDirectoryPort(), "ann smith");
    ASSERT_TRUE(plain.answered);
    ASSERT_EQ(Names(plain.results), (std::vector<std::string>{"Ann Smith", "Ann Smithson"}));
    struct Case {
        std::string host;
        int port;
        UlsConnectionSettings settings;
    };
    // Both spellings of the host reach the same server, and its certificate has to be accepted
    // under each. The last two cases pair `ldaps` with the LDAPS port; the others upgrade a plain
    // connection by StartTLS.
    const Case cases[] = {
        {kHost, Port(), WithTls(Tls::Require, Ca())},
        {kHost, Port(), WithTls(Tls::Try, Ca())},
        {"localhost", Port(), WithTls(Tls::Require, Ca())},
        {kHost, s_ldapsPort, WithTls(Tls::Require, Ca(), true)},
        {"localhost", s_ldapsPort, WithTls(Tls::Try, Ca(), true)},
    };
    for (const Case& c : cases) {
        const auto answer = RunQuery(c.host, c.port, "ann smith", c.settings);
        EXPECT_TRUE(answer.answered) << c.host << ':' << c.port << ' ' << answer.problem;
        // The whole results are compared, not the names alone, so a field lost on the encrypted
        // way fails too.
        EXPECT_EQ(answer.results, plain.results) << c.host << ':' << c.port;
    }
}

TEST_F(UlsTlsTest, ACertificateNoTrustedCaSignedIsRefusedWithTheReasonNeverReadInPlainText) {
    // The words after the colon are those of GnuTLS, compared to the letter. One text serves all
    // the cases because they all ask the same host.
    const std::string reason =
        "the certificate of 127.0.0.1 was refused: The certificate is NOT trusted. The "
        "certificate issuer is unknown.";
    struct Case {
        int port;
        UlsConnectionSettings settings;
    };
    // Try is the case that matters most: this server also answers in plain text, so falling back
    // after a refused certificate would bring results instead of a problem.
    const Case cases[] = {
        {Port(), WithTls(Tls::Try, OtherCa())},
        {Port(), WithTls(Tls::Require, OtherCa())},
        {Port(), WithTls(Tls::Try)},  // the system's store alone
        {s_ldapsPort, WithTls(Tls::Try, OtherCa(), true)},
    };
    // What libldap's environment says changes nothing: the settings decide.
    setenv("LDAPTLS_REQCERT", "never", 1);
    // Either variable would turn the refusals into answers if it were heeded: "never" drops the
    // check, and this CA is the one that signed the server's certificate.
    setenv("LDAPTLS_CACERT", Ca().c_str(), 1);
    for (const Case& c : cases) {
        const auto answer = RunQuery(kHost, c.port, "ann smith", c.settings);
        // A refused query still has to report its end, or a window would wait for it without
        // limit.
        EXPECT_TRUE(answer.ended);
        EXPECT_FALSE(answer.answered) << c.port;
        EXPECT_TRUE(answer.results.empty());
        EXPECT_EQ(answer.problem, reason) << c.port;
    }
    // The environment belongs to the whole process, so later tests would inherit these values. The
    // loop uses EXPECT and not ASSERT, so a failed case still gets here.
    unsetenv("LDAPTLS_REQCERT");
    unsetenv("LDAPTLS_CACERT");
}

TEST_F(UlsTlsTest, APlainServerServesUnderTryAndIsRefusedUnderRequire) {
    const int plain = SharedDirectoryPort();
    const auto tried = RunQuery(kHost, plain, "ann smith", WithTls(Tls::Try));
    EXPECT_TRUE(tried.answered) << tried.problem;
    EXPECT_EQ(tried.results.size(), 2u);

    const auto required = RunQuery(kHost, plain, "ann smith", WithTls(Tls::Require));
    EXPECT_FALSE(required.answered);
    EXPECT_TRUE(required.results.empty());
    // rfind from position 0 can match only at the start, so this checks how the problem begins and
    // leaves the rest of its wording open.
    EXPECT_EQ(
        required.problem.rfind(
            kHost + ":" + std::to_string(plain) + " offers no TLS, which the settings require", 0),
        0u)
        << required.problem;

    // The reverse case: a server that offers TLS still serves a handle that wants none.
    const auto never = RunQuery(kHost, Port(), "ann smith", WithTls(Tls::Never));
    EXPECT_TRUE(never.answered);
    EXPECT_EQ(never.results.size(), 2u);
}

TEST_F(UlsTlsTest, AKeptConnectionServesOnlyHandlesOfTheSameSettings) {
    // Each query leaves its connection kept for the next open to the same server and port.
    const auto plain = RunQuery(kHost, Port(), "ann smith", WithTls(Tls::Never));
    // Without this answer no plain connection would be kept, and the next check would prove
    // nothing.
    ASSERT_TRUE(plain.answered) << plain.problem;
    const auto wrongCa = RunQuery(kHost, Port(), "ann smith", WithTls(Tls::Require, OtherCa()));
    EXPECT_FALSE(wrongCa.answered) << "the plain connection served a handle that requires TLS";
    EXPECT_NE(wrongCa.problem.find("was refused"), std::string::npos) << wrongCa.problem;
    // This leaves a verified connection behind. The query after it differs in the CA file alone,
    // so it would be answered if connections were matched by server and policy only.
    const auto rightCa = RunQuery(kHost, Port(), "ann smith", WithTls(Tls::Require, Ca()));
    EXPECT_TRUE(rightCa.answered) << rightCa.problem;
    // Another CA file is another connection, though the server's certificate is the same.
    const auto systemOnly = RunQuery(kHost, Port(), "ann smith", WithTls(Tls::Require));
    EXPECT_FALSE(systemOnly.answered);
}

TEST_F(UlsTlsTest, ACaFileThatCannotBeReadIsNamedAndNeverWaitedOn) {
    const std::string missing = (*s_otherCa / "missing.pem").string();
    const auto answer = RunQuery(kHost, Port(), "ann", WithTls(Tls::Require, missing));
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.problem.rfind("cannot read the CA file " + missing + ": ", 0), 0u)
        << answer.problem;

    const std::string fifo = (*s_otherCa / "fifo.pem").string();
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, which nobody
    // does here. The file's type therefore has to be found out without such an open.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto special = RunQuery(kHost, Port(), "ann", WithTls(Tls::Require, fifo));
    EXPECT_FALSE(special.answered);
    EXPECT_EQ(special.problem, "the CA file " + fifo + " is not a regular file of certificates");

    // The right certificates, but in a file other users may change: they could add their own.
    const std::string shared = (*s_otherCa / "shared.pem").string();
    std::filesystem::copy_file(Ca(), shared);
    // 0666 lets group and others write. chmod sets exactly this mode, whatever the copy or the
    // umask gave.
    ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
    const auto writable = RunQuery(kHost, Port(), "ann", WithTls(Tls::Require, shared));
    EXPECT_FALSE(writable.answered);
    EXPECT_EQ(writable.problem, "the CA file " + shared +
                                    " may be changed by other users; it must be writable by its "
                                    "owner alone (chmod go-w " +
                                    shared + ")");
    // The path and content stay the same and only the mode changes, so the refusal came from the
    // mode and is not remembered for the path.
    ASSERT_EQ(chmod(shared.c_str(), 0644), 0);
    EXPECT_TRUE(RunQuery(kHost, Port(), "ann", WithTls(Tls::Require, shared)).answered);
}

TEST_F(UlsTlsTest, UlsIniGivesDefaultsAndEachServerItsOwnSection) {
    const auto folder = platform::ConfigurationDirectory();
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the stream, which puts the text on disk before the first query
        // needs it.
        std::ofstream ini(folder / "Uls.ini");
        ini << "[Mirabold_Server]\nULS_TLS=require\n"
            << "[Uls 127.0.0.1:" << Port() << "]\nULS_CA_FILE=" << Ca() << "\n";
    }
    // No settings are passed, so they come from Uls.ini: `require` from the first section, the CA
    // file from the server's own.
    const auto encrypted = RunQuery(kHost, Port(), "ann smith");
    EXPECT_TRUE(encrypted.answered) << encrypted.problem;
    EXPECT_EQ(encrypted.results.size(), 2u);
    // The plain server has no section of its own, and the defaults require TLS.
    const auto plain = RunQuery(kHost, SharedDirectoryPort(), "ann smith");
    EXPECT_FALSE(plain.answered);
    EXPECT_NE(plain.problem.find("offers no TLS"), std::string::npos) << plain.problem;
    // Left in place, the file would demand TLS of every later query without settings, such as the
    // plain one in the first test.
    std::filesystem::remove(folder / "Uls.ini");
}

TEST_F(UlsTlsTest, AHandshakeThatNeverEndsHoldsNoOtherConnection) {
    MuteServer mute;  // accepts, and never says a word of TLS
    UlsRecorder stuck;
    const UlsHandle handle =
        UlsOpenWithSettings(kHost.c_str(), mute.Port(), WithTls(Tls::Require, Ca(), true));
    UlsSetNameQueryCallBackWindow(handle, &stuck);
    UlsNameQuery(handle, "ann");
    // Gives the first connection time to reach its handshake before the second query starts.
    UlsRecorder::Pump(100ms);

    const auto answer = RunQuery(kHost, Port(), "ann smith", WithTls(Tls::Require, Ca()));
    EXPECT_TRUE(answer.answered) << answer.problem;
    EXPECT_EQ(answer.results.size(), 2u);
    // Shows that the other query was answered during the wait and not after it.
    EXPECT_EQ(stuck.doneCount, 0);  // still waiting for the server's hello

    // The limit is well above the 5 s named in the problem, so the connection's own time-out ends
    // the query, not this wait.
    EXPECT_TRUE(stuck.WaitDone(10s));
    EXPECT_FALSE(stuck.answered);
    EXPECT_EQ(stuck.problem, kHost + ":" + std::to_string(mute.Port()) +
                                 " did not set up the connection within 5 s");
    // Closed while `stuck` still exists, since the handle was given its address as the window.
    UlsClose(handle);
}

}  // namespace
