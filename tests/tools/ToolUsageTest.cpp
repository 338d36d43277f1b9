// Every tool of build/bin as a new user first runs it: --help gives the usage on standard
// output and exit 0; a command line it cannot take gives the usage on standard error and exit 2.
#include "support/TempDir.h"

#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

namespace {

// Runs built programs as child processes and checks exit status together with what each output
// stream holds. RunTool starts one program, waits for it and hands back a ToolRun. The first test
// puts the same command lines to each name in kTools, while the other two feed the vCard tools
// files in a temporary folder of their own. A status of -1 stands for a run that crashed or did
// not finish, so it never equals an exit code expected here.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

ToolRun RunTool(const std::string& tool, const QStringList& args) {
    QProcess process;
    process.start(QString::fromStdString(std::string(VELMORA_BIN_DIR) + "/" + tool), args);
    ToolRun run;
    // False comes back after 30 seconds, but also when the program could not be started, so a
    // missing binary ends up in this branch too.
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << tool << " did not finish";
        process.kill();
        // The second wait collects the killed child before QProcess is destroyed.
        process.waitForFinished();
        return run;
    }
    // An exit code has meaning only after a normal exit; a crash becomes -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// Each name is used twice, as the program to start and as the word its usage text must show after
// "usage: ".
constexpr const char* kTools[] = {"vcard-dump",        "vcard-generator", "calllog-dump",
                                  "calllog-generator", "uls-dat",         "uls-ldif",
                                  "uls-query",         "stop-directory",  "velmora-host"};

TEST(ToolUsage, HelpOnStandardOutputAndUsageErrorsOnStandardError) {
    for (const char* tool : kTools) {
        SCOPED_TRACE(tool);
        for (const char* help : {"--help", "-h"}) {
            const ToolRun run = RunTool(tool, {QString::fromLatin1(help)});
            EXPECT_EQ(run.status, 0);
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool, 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        }
        for (const QStringList& wrong : {QStringList{"--no-such-option"}, QStringList{}}) {
            SCOPED_TRACE(wrong.join(' ').toStdString());
            // Without arguments these have work of their own: stop the default directory, open
            // the window.
            const std::string name = tool;
            if (wrong.isEmpty() && (name == "stop-directory" || name == "velmora-host")) continue;
            const ToolRun run = RunTool(tool, wrong);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(std::string("usage: ") + tool), std::string::npos) << run.err;
        }
    }
}

TEST(ToolUsage, VcardGeneratorTakesOnlyACountItCanWrite) {
    testing_support::TempDir dir;
    const QString file = QString::fromStdString((dir / "f.vcf").string());
    // 99999999999999999999 does not fit in 64 bits, while 1000001 is an ordinary whole number and
    // is still refused.
    for (const char* count : {"-1", "1e3", "", "99999999999999999999", "1000001"}) {
        SCOPED_TRACE(count);
        const ToolRun run = RunTool("vcard-generator", {QString::fromLatin1(count), file});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: vcard-generator"), std::string::npos) << run.err;
        // The refusal has to come before the output file is created.
        EXPECT_FALSE(std::filesystem::exists(dir / "f.vcf"));
    }
    // Same tool, same path: a good count shows that the refusals above were due to the count
    // alone.
    EXPECT_EQ(RunTool("vcard-generator", {"2", file}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "f.vcf"));
}

TEST(ToolUsage, VcardDumpExitsOneForWhatItRefuses) {
    testing_support::TempDir dir;
    const auto good =
        dir.WriteFile("good.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\nEND:VCARD\r\n");
    const auto bad = dir.WriteFile("bad.vcf", "not a card at all\r\n");
    const auto big = dir.WriteFile("big.vcf", "BEGIN:VCARD\r\n");
    // Growing the file gives it 268435457 bytes, one over the limit, without writing them out.
    std::filesystem::resize_file(big, 256 * 1024 * 1024 + 1);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // tool has to look at the file type first or it would hang until RunTool gives up.
    ASSERT_EQ(::mkfifo((dir / "fifo.vcf").c_str(), 0600), 0);
    const auto str = [](const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    };

    ToolRun run = RunTool("vcard-dump", {str(good)});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.rfind("result: ok\n", 0), 0u) << run.out;
    run = RunTool("vcard-dump", {str(bad)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind("result: failed\n", 0), 0u) << run.out;
    run = RunTool("vcard-dump", {"--entry", str(bad)});
    EXPECT_EQ(run.status, 1);
    for (const QStringList& args : {QStringList{str(big)}, QStringList{"--entry", str(big)}}) {
        run = RunTool("vcard-dump", args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("The file \"" + big.string() +
                               "\" is larger than 256 MB, the most a dropped vCard file may be, "
                               "and was not imported."),
                  std::string::npos)
            << run.err;
    }
    run = RunTool("vcard-dump", {str(dir / "fifo.vcf")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((dir / "fifo.vcf").string() + ": not a regular file"), std::string::npos)
        << run.err;
}

}  // namespace
