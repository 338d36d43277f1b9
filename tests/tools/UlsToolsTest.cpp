// uls-query, uls-dat, uls-ldif, start-directory and stop-directory as a user runs them.
#include "directory/CUlsServerList.h"
#include "support/HostileLdapServer.h"
#include "support/TempDir.h"
#include "support/UlsDirectory.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Runs the directory command-line tools as child processes, mostly against LDAP servers on the
// local machine. RunIn finds the program through an environment variable and captures its status
// and both streams; Lines and Fields then cut the output into records and columns that the checks
// can index. Several tests query the one directory behind SharedDirectoryPort, so no test may stop
// it. Tests that stop a server start it themselves, in a folder of their own. In these checks exit
// 2 means a command line that was refused, and exit 1 a run that failed.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program in the folder that the environment variable names, for its output.
ToolRun RunIn(const char* folderVariable, const std::string& tool,
              const std::vector<std::string>& arguments) {
    // A missing variable is reported without leaving the function, since the ASSERT macros cannot
    // be used where a value is returned. The folder then falls back to "." because a std::string
    // must not be built from a null pointer.
    const char* folder = std::getenv(folderVariable);
    EXPECT_NE(folder, nullptr) << folderVariable << " is not set (run the tests through ctest)";
    QStringList args;
    // Arguments travel as a list with no shell between, so an empty string arrives as an argument
    // of its own. The empty search text in many calls below depends on that.
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    process.start(QString::fromStdString(std::string(folder ? folder : ".") + "/" + tool), args);
    ToolRun run;
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << tool << " did not finish";
        process.kill();
        // Waits again so that the killed child is gone before QProcess is destroyed; the caller
        // gets status -1 and empty streams.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments) {
    return RunIn("VELMORA_BIN_DIR", tool, arguments);
}

// A line break at the end adds no extra line: "a\nb\n" gives two lines and empty text gives none.
// A blank line in the middle does count, as an empty string.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives one field more than there are tabs, and keeps empty ones: "a\t\tb" becomes "a", "" and
// "b". The text after the last tab is added once the loop ends, so even an empty line yields one
// field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

TEST(UlsToolsTest, UlsQueryPrintsEachUserAsOneLineOfEightFields) {
    const std::string port = std::to_string(SharedDirectoryPort());
    const ToolRun first = RunTool("uls-query", {"127.0.0.1", port, ""});
    ASSERT_EQ(first.status, 0) << first.err;
    const auto lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0],
              "Ann Smith\tAustin\tTX\tUSA\tann.smith@uls.example\t10.1.2.3\tVideo calls after six\t"
              "s=b");
    // Eight fields mean exactly seven tabs, so a tab let through from inside a value would show up
    // here.
    for (const std::string& line : lines) EXPECT_EQ(Fields(line).size(), 8u) << line;

    const ToolRun last = RunTool("uls-query", {"localhost", port, "OFFSET:=2"});
    ASSERT_EQ(last.status, 0) << last.err;
    // Must stop the test on failure, because back() below needs at least one line.
    ASSERT_EQ(Lines(last.out).size(), 20u);
    // A tab and a line break inside a value are printed as blanks.
    EXPECT_EQ(Fields(Lines(last.out).back())[6], "tricky one  line");

    // Finding nobody is a success with empty output, not an error. This call also shows that
    // options may follow the three positional arguments.
    const ToolRun none =
        RunTool("uls-query", {"127.0.0.1", port, "no such user", "--timeout", "5"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

TEST(UlsToolsTest, UlsQuerySaysWhyAServerWasRefused) {
    const std::string port = std::to_string(SharedDirectoryPort());
    // The shared directory offers no TLS, so "require" has to fail before any user is printed,
    // while "try" further down goes on without it and finds two users.
    const ToolRun required = RunTool("uls-query", {"--tls", "require", "127.0.0.1", port, "ann"});
    EXPECT_EQ(required.status, 1);
    EXPECT_EQ(required.out, "");
    EXPECT_EQ(required.err.rfind(
                  "uls-query: 127.0.0.1:" + port + " offers no TLS, which the settings require", 0),
              0u)
        << required.err;
    const ToolRun tried = RunTool("uls-query", {"--tls", "try", "127.0.0.1", port, "ann smith"});
    EXPECT_EQ(tried.status, 0) << tried.err;
    EXPECT_EQ(Lines(tried.out).size(), 2u);
}

TEST(UlsToolsTest, UlsQueryPrintsAPartialAnswerAndSaysWhyItIsIncomplete) {
    using Answer = HostileLdapServer::Answer;
    // Each case pairs a way of breaking off with a word that the tool's message must contain.
    const std::pair<Answer, std::string> cases[] = {
        {Answer::EntriesThenSizeLimit, "size limit"},
        {Answer::EntriesThenReferral, "referred"},
        {Answer::EntriesThenDrop, "broke"},
    };
    for (const auto& [answer, reason] : cases) {
        HostileLdapServer server(answer, 3);
        const ToolRun run = RunTool("uls-query", {"127.0.0.1", std::to_string(server.Port()), ""});
        // The users received before the break are printed and the exit status stays 0; only
        // standard error tells that the list is incomplete. A script that looks at the status
        // alone would not notice.
        EXPECT_EQ(run.status, 0) << reason;
        EXPECT_EQ(Lines(run.out).size(), 3u) << reason;
        EXPECT_NE(run.err.find("incomplete"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
}

TEST(UlsToolsTest, UlsQueryFailsWhenItsOutputCannotBeWritten) {
    QProcess process;
    // On Linux each write to /dev/full fails as if the disk were full. Output is often buffered,
    // so the error may appear only at the final flush, and the tool must check for it there as
    // well. RunTool does not fit here because it collects standard output itself.
    process.setStandardOutputFile("/dev/full");
    process.start(QString(std::getenv("VELMORA_BIN_DIR")) + "/uls-query",
                  {"127.0.0.1", QString::number(SharedDirectoryPort()), ""});
    // The exit code read next is valid only once the process has finished.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_NE(process.readAllStandardError().toStdString(), "");
}

TEST(UlsToolsTest, UlsQueryFailsForDeadServersAndBadArguments) {
    DeadPort refused;
    const ToolRun dead = RunTool("uls-query", {"127.0.0.1", std::to_string(refused.Port()), ""});
    EXPECT_EQ(dead.status, 1);
    EXPECT_NE(dead.err, "");
    EXPECT_EQ(dead.out, "");

    // This server takes the connection but gives no answer, so only the tool's own timeout can end
    // the run. The 5 second bound leaves room for process start, yet shows that the 1 second
    // option was used.
    MuteServer mute;
    QElapsedTimer clock;
    clock.start();
    const ToolRun silent =
        RunTool("uls-query", {"127.0.0.1", std::to_string(mute.Port()), "", "--timeout", "1"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.err.find("1 s"), std::string::npos) << silent.err;
    EXPECT_LT(clock.elapsed(), 5000);

    // The accepted form is host, port and search text, plus options. The cases leave out or add an
    // argument, step just outside the port range with 0 and 65536, give an option no value or an
    // unknown one, and combine "--tls never" with "--ldaps", which contradict each other.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"127.0.0.1", "389"},
        {"127.0.0.1", "x", ""},
        {"127.0.0.1", "0", ""},
        {"127.0.0.1", "65536", ""},
        {"127.0.0.1", "389", "", "extra"},
        {"127.0.0.1", "389", "", "--timeout"},
        {"127.0.0.1", "389", "", "--timeout", "0"},
        {"--tls", "sometimes", "127.0.0.1", "389", ""},
        {"--schema", "x500", "127.0.0.1", "389", ""},
        {"--bind", "cn=reader,o=uls", "127.0.0.1", "389", ""},
        {"--tls", "never", "--ldaps", "127.0.0.1", "389", ""},
        {"127.0.0.1", "389", "", "--ca"},
    };
    for (const auto& args : usage) {
        const ToolRun run = RunTool("uls-query", args);
        // The argument count is printed as a hint to which case failed.
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_NE(run.err.find("usage"), std::string::npos);
    }
}

TEST(UlsToolsTest, UlsDatWritesRecordsTheServerListReads) {
    const ToolRun run = RunTool("uls-dat", {"alpha:700", "beta:701", ":389", "[::1]:1389"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each server takes 264 bytes: 256 for the host name, then 8 that begin with the port.
    ASSERT_EQ(run.out.size(), 4u * 264);
    // The explicit length 6 keeps the zero byte in the expected string; without it the string
    // would end after "alpha".
    EXPECT_EQ(run.out.substr(0, 6), std::string("alpha\0", 6));
    // The port is stored low byte first: 0x02BC is 700.
    EXPECT_EQ(run.out.substr(256, 8), std::string("\xBC\x02\0\0\0\0\0\0", 8));

    const TempDir dir;
    // Reading the bytes back through the program's own loader ties the tool's format to the
    // reader's. An empty host in ":389" comes back as DefaultUlsHost, and the brackets of
    // "[::1]:1389" are removed, having kept the colons of the address apart from the port.
    ASSERT_TRUE(CUlsServerList::LoadServers(dir.WriteFile("uls.dat", run.out).string()));
    ASSERT_EQ(CUlsServerList::GetServerCount(), 4);
    EXPECT_EQ(CUlsServerList::GetServer(0)->Name(), "alpha");
    EXPECT_EQ(CUlsServerList::GetServer(1)->Port, 701);
    EXPECT_EQ(CUlsServerList::GetServer(2)->Name(), DefaultUlsHost);
    EXPECT_EQ(CUlsServerList::GetServer(3)->Name(), "::1");
    EXPECT_EQ(CUlsServerList::GetServer(3)->Port, 1389);
    // The list is static and would otherwise still be filled for whichever test runs next in this
    // process.
    CUlsServerList::FreeServers();

    for (const std::string bad : {"alpha", "alpha:", "alpha:x", "alpha:65536", "alpha:-1"}) {
        // A good entry comes first, so the empty output proves that all arguments are checked
        // before the first record is written.
        const ToolRun failed = RunTool("uls-dat", {"ok:1", bad});
        EXPECT_EQ(failed.status, 2) << bad;
        EXPECT_EQ(failed.out, "") << bad;
    }
    EXPECT_EQ(RunTool("uls-dat", {}).status, 2);
}

TEST(UlsToolsTest, UlsDatRefusesASignedPort) {
    // strtoul negates what follows a "-": this one would come out as port 1.
    for (const std::string bad : {"alpha:-0", "alpha:-18446744073709551615"}) {
        // The long number is 2^64 - 1, so with a 64-bit unsigned long its negation wraps round to
        // 1, a valid port.
        const ToolRun failed = RunTool("uls-dat", {bad});
        EXPECT_EQ(failed.status, 2) << bad;
        EXPECT_EQ(failed.out, "") << bad;
    }
}

TEST(UlsToolsTest, UlsLdifRefusesACountThatIsNotAWholeNumber) {
    // strtoul reads "-1" as the largest count there is: an LDIF without end.
    for (const std::string bad : {"-1", "-0", "", "12x", "x"}) {
        // "12x" starts with a usable number, so the tool has to check that the whole argument was
        // consumed.
        const ToolRun run = RunTool("uls-ldif", {bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.out, "") << bad;
    }
    // Zero is a valid count: only the top entry o=uls is written, closed by the blank line that
    // ends an LDIF record.
    const ToolRun none = RunTool("uls-ldif", {"0"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "dn: o=uls\nobjectClass: organization\no: uls\n\n");
}

TEST(UlsToolsTest, StartAndStopDirectory) {
    // A directory already running for the folder is reported, not started twice.
    std::string output;
    ASSERT_EQ(RunDirectoryTool("start-directory", {std::getenv("VELMORA_ULS_DIRECTORY")}, &output),
              0);
    // Standard output holds the port and a line break, nothing else, so that a caller can read it
    // directly.
    EXPECT_EQ(output, std::to_string(SharedDirectoryPort()) + "\n");

    // A generated LDIF instead of the sample users.
    const TempDir dir;
    const ToolRun ldif = RunTool("uls-ldif", {"30"});
    ASSERT_EQ(ldif.status, 0);
    ScratchDirectory generated;
    ASSERT_TRUE(generated.Start(dir.WriteFile("users.ldif", ldif.out).string()));
    const std::string port = std::to_string(generated.Port());
    // With 30 users and 25 to a page, offset 1 skips the first 25 and leaves 5. The first of those
    // carries the number 000025.
    const ToolRun rest = RunTool("uls-query", {"127.0.0.1", port, "OFFSET:=1"});
    EXPECT_EQ(rest.status, 0) << rest.err;
    const auto lines = Lines(rest.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Fields(lines[0])[0], "Farid Berg 000025");

    const std::string folder = (generated.Folder() / "slapd").string();
    EXPECT_EQ(RunDirectoryTool("stop-directory", {folder}), 0);
    // Two separate proofs of the stop: no process id is left for the folder, and the port no
    // longer answers.
    EXPECT_EQ(generated.Pid(), 0);
    EXPECT_EQ(RunTool("uls-query", {"127.0.0.1", port, ""}).status, 1);
    EXPECT_EQ(RunDirectoryTool("stop-directory", {folder}), 0);  // nothing runs: still 0
    // A folder that was never created counts as stopped too, so clean-up code can call
    // stop-directory without checking first.
    EXPECT_EQ(RunDirectoryTool("stop-directory", {(dir.Path() / "never").string()}), 0);

    // Errors: a bad port, a port that is taken, an LDIF that slapadd refuses.
    EXPECT_EQ(RunDirectoryTool("start-directory", {(dir.Path() / "a").string(), "99999"}), 2);
    EXPECT_EQ(RunDirectoryTool("start-directory",
                               {(dir.Path() / "b").string(), "--ldif",
                                dir.WriteFile("bad.ldif", "dn: nonsense\nfoo: bar\n").string()}),
              1);
}

// start-directory as a process of the test's, for its standard error.
ToolRun RunStartDirectory(const std::vector<std::string>& arguments) {
    return RunIn("VELMORA_DIRECTORY_TOOLS", "start-directory", arguments);
}

TEST(UlsToolsTest, StartDirectoryRefusesAPortThatAnotherServerHolds) {
    const TempDir dir;
    // Another slapd, a listener that never answers, a socket bound without listening.
    const MuteServer mute;
    const DeadPort bound;
    // mute and bound are declared outside the loop so that they still exist while start-directory
    // tries their ports.
    const int ports[] = {SharedDirectoryPort(), mute.Port(), bound.Port()};
    for (const int port : ports) {
        QElapsedTimer clock;
        clock.start();
        // A folder for each port keeps leftovers of one attempt from affecting the next.
        const std::string folder = (dir.Path() / std::to_string(port)).string();
        const ToolRun run = RunStartDirectory({folder, std::to_string(port)});
        EXPECT_EQ(run.status, 1) << port;
        EXPECT_EQ(run.out, "") << port;
        // Only the last line is compared, so other messages may come before the verdict.
        EXPECT_EQ(Lines(run.err).back(),
                  "start-directory: port " + std::to_string(port) + " is in use");
        EXPECT_LT(clock.elapsed(), 10000) << port;
        // A failed start must leave no port file, which would announce a server that is not there.
        EXPECT_FALSE(std::filesystem::exists(folder + "/port"));
        // The status is ignored: this is clean-up, in case something was started after all, before
        // the temporary folder goes.
        RunDirectoryTool("stop-directory", {folder});
    }
}

TEST(UlsToolsTest, StartDirectoryOnAServedFolderAnswersOnlyForItsOwnPort) {
    ScratchDirectory directory;
    ASSERT_TRUE(directory.Start());
    const std::string folder = directory.DataFolder().string();
    const std::string port = std::to_string(directory.Port());
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    };
    // The same folder with no port or with its own port reports the running server; a different
    // port is an error. The neighbour port is used for that, except at 65535, where adding 1 would
    // leave the port range and test the wrong error.
    const Case cases[] = {
        {{folder}, 0, port + "\n"},
        {{folder, port}, 0, port + "\n"},
        {{folder, std::to_string(directory.Port() == 65535 ? 1 : directory.Port() + 1)}, 1, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunStartDirectory(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.size();
        EXPECT_EQ(run.out, c.out);
        if (c.status == 1) {
            // The message has to name the port actually in use and the process id, not the port
            // that was asked for.
            EXPECT_EQ(Lines(run.err).back(), "start-directory: " + folder +
                                                 " is already served on port " + port + " (pid " +
                                                 std::to_string(directory.Pid()) + ")");
        }
    }
}

TEST(UlsToolsTest, StartDirectoryTakesAFolderWhoseNameHasBlanksQuotesAndAmpersands) {
    const TempDir dir;
    // Without the C++ escapes the folder is called Jo's "ULS" & co\1. Blanks, quotes, the
    // ampersand and the backslash all have a meaning to shells, so the name must be quoted
    // wherever it is handed on.
    const std::string folder = (dir.Path() / "Jo's \"ULS\" & co\\1").string();
    std::string output;
    ASSERT_EQ(RunDirectoryTool("start-directory", {folder}, &output), 0);
    const ToolRun users = RunTool("uls-query", {"127.0.0.1", Lines(output).back(), ""});
    EXPECT_EQ(users.status, 0) << users.err;
    // A full first page shows that the sample users were loaded too, not just that a server came
    // up.
    EXPECT_EQ(Lines(users.out).size(), 25u);
    EXPECT_EQ(RunDirectoryTool("stop-directory", {folder}), 0);
    // Had stop-directory mistaken the folder name, it would still return 0 as for a folder with
    // nothing running; the failed query shows that the server really went away.
    EXPECT_EQ(RunTool("uls-query", {"127.0.0.1", Lines(output).back(), ""}).status, 1);
}
