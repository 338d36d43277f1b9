// calllog-generator and calllog-dump run as programs, as scripts and support use them.
#include "CallLogWriter.h"
#include "support/TempDir.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using calllog_generator::EncodeCallLog;
using calllog_generator::GeneratedRecord;
using testing_support::TempDir;

// exitCode stays -1 when the pipe cannot be opened or the command does not exit normally, so it
// matches no expected code.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Single quotes keep the shell from reading anything in the word; an apostrophe closes them, is
// escaped and opens them again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a tool with the arguments; its standard error is kept when asked, else discarded.
ToolRun RunTool(const char* tool, const std::vector<std::string>& args, bool keepErrors = false) {
    // popen hands back standard output alone, so kept errors go to a file in this run's own
    // folder, which goes with it.
    TempDir errors;
    std::string command = Quote(tool);
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " 2>" + (keepErrors ? Quote((errors / "err").string()) : "/dev/null");
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    // Drains the pipe before pclose, which would close it under a tool still writing.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (keepErrors) run.err = errors.ReadFile("err");
    return run;
}

ToolRun Dump(const std::vector<std::string>& args) { return RunTool(VELMORA_CALLLOG_DUMP, args); }

// Leaves the protocol at GeneratedRecord's default, which the listings below expect as TCP.
GeneratedRecord Record(std::int32_t id, std::string name, std::string address,
                       std::uint16_t deleted = 0) {
    GeneratedRecord record;
    record.id = id;
    record.name = std::move(name);
    record.address = std::move(address);
    record.deleted = deleted;
    return record;
}

TEST(CallLogTools, DumpListsWhatThePageLists) {
    TempDir dir;
    // Tabs and line breaks separate fields and records in the listing, so inside a field each is
    // expected as one space, and \r\n as one space together.
    GeneratedRecord odd = Record(4, "Tab\there", "line\r\nbreak\nand\rmore");
    odd.protocol = "T\tP";
    // Record 2 is marked deleted and must be missing from the output; the byte E9 in record 3 must
    // come out as the UTF-8 pair C3 A9.
    const auto file = dir.WriteFile(
        "call.log",
        EncodeCallLog(5, {Record(1, "Ann Smith", "10.0.0.1"), Record(2, "Bob", "b.example.com", 1),
                          Record(3, "Jos\xE9", "10.0.0.3"), odd}));
    const ToolRun run = Dump({file.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "1\tAnn Smith\t10.0.0.1\tTCP\n"
              "3\tJos\xC3\xA9\t10.0.0.3\tTCP\n"
              "4\tTab here\tline break and more\tT P\n");
}

TEST(CallLogTools, DumpListsALogOutOfOrderInIdOrderOnce) {
    TempDir dir;
    // Id 3 is there twice and id 2 comes late: the listing is sorted by id and keeps the first
    // record of a repeated id, so "Cy again" is dropped.
    const auto file = dir.WriteFile(
        "call.log", EncodeCallLog(3, {Record(1, "Ann", "10.0.0.1"), Record(3, "Cy", "10.0.0.3"),
                                      Record(2, "Bo", "10.0.0.2"), Record(3, "Cy again", "x")}));
    const ToolRun run = Dump({file.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "1\tAnn\t10.0.0.1\tTCP\n"
              "2\tBo\t10.0.0.2\tTCP\n"
              "3\tCy\t10.0.0.3\tTCP\n");
}

TEST(CallLogTools, DumpMarksAndClears) {
    TempDir dir;
    const auto file = dir.WriteFile(
        "call.log", EncodeCallLog(3, {Record(1, "a", "10.0.0.1"), Record(2, "b", "10.0.0.2"),
                                      Record(3, "c", "10.0.0.3")}));
    EXPECT_EQ(Dump({"--mark-deleted", "2", file.string()}).exitCode, 0);
    EXPECT_EQ(Dump({file.string()}).out, "1\ta\t10.0.0.1\tTCP\n3\tc\t10.0.0.3\tTCP\n");
    // No record has id 7, which is a failure (1) and not a usage error (2).
    EXPECT_EQ(Dump({"--mark-deleted", "7", file.string()}).exitCode, 1);
    EXPECT_EQ(Dump({"--delete-all", file.string()}).exitCode, 0);
    // Clearing leaves the 8-byte header and no records, so id 1 is no longer found below.
    EXPECT_EQ(std::filesystem::file_size(file), 8u);
    EXPECT_EQ(Dump({file.string()}).out, "");
    EXPECT_EQ(Dump({"--mark-deleted", "1", file.string()}).exitCode, 1);
}

TEST(CallLogTools, DumpErrors) {
    TempDir dir;
    const std::string missing = (dir / "call.log").string();
    const std::string file =
        dir.WriteFile("present.log", EncodeCallLog(1, {Record(1, "a", "10.0.0.1")})).string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit code 1 stands for a log that cannot be worked on, 2 for wrong arguments. 99999999999
    // does not fit a 32-bit id, and --mark-deleted with one argument lacks either the id or the
    // file.
    const Case cases[] = {
        {{missing}, 1},
        {{"--mark-deleted", "1", missing}, 1},
        {{"--delete-all", missing}, 1},
        {{}, 2},
        {{file, file}, 2},
        {{"--mark-deleted", "x1", file}, 2},
        {{"--mark-deleted", "", file}, 2},
        {{"--mark-deleted", "99999999999", file}, 2},
        {{"--mark-deleted", file}, 2},
        {{"--delete-all"}, 2},
        {{"--list", file}, 2},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& arg : c.args) shown += arg + " ";
        EXPECT_EQ(Dump(c.args).exitCode, c.exitCode) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing log is not created";
    // None of the failing runs may have touched the good log.
    EXPECT_EQ(Dump({file}).out, "1\ta\t10.0.0.1\tTCP\n");
}

// What is not a call log is never changed: an address book, a text, a cut or negative header.
TEST(CallLogTools, DumpRefusesWhatIsNoCallLog) {
    TempDir dir;
    // A header of 8 bytes and two records of 896 make 1800 bytes.
    const std::string whole = EncodeCallLog(2, {Record(1, "a", "10.0.0.1"), Record(2, "b", "x")});
    struct Case {
        const char* name;
        std::string bytes;
        // Listed as the page lists it, a last record cut short passed over with a warning; but
        // never changed.
        const char* cut;
    };
    // The cut is what remains after the header and the whole records: 4096 - 8 = 4088 is four
    // records and 504 bytes, 27 - 8 = 19, and 1790 - 8 = 1782 is one record and 886. Null marks
    // files whose listing is refused too: one shorter than the header, one with a negative header.
    const Case cases[] = {
        {"address.mdb", "SQLite format 3" + std::string(4096 - 15, '\0'), "(504 of 896 bytes)"},
        {"notes.txt", "Velmora registry 1\n[CLSID]\n", "(19 of 896 bytes)"},
        {"short.log", std::string("\0\0\0", 3), nullptr},
        {"negative.log", calllog_generator::EncodeHeader(-1), nullptr},
        {"cut.log", whole.substr(0, whole.size() - 10), "(886 of 896 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.WriteFile(c.name, c.bytes).string();
        const std::string refusal =
            "not a call log: " + file + " (" + std::to_string(c.bytes.size()) + " bytes)";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--delete-all", file},
              std::vector<std::string>{"--mark-deleted", "1", file}}) {
            const ToolRun run = RunTool(VELMORA_CALLLOG_DUMP, args, true);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
            // Compares the bytes after each refused change, not just the exit code.
            EXPECT_EQ(dir.ReadFile(c.name), c.bytes);
        }
        const ToolRun list = RunTool(VELMORA_CALLLOG_DUMP, {file}, true);
        EXPECT_EQ(list.exitCode, c.cut ? 0 : 1);
        if (c.cut) {
            EXPECT_NE(list.err.find(file + ": the last record is cut short " + c.cut),
                      std::string::npos)
                << list.err;
        } else {
            EXPECT_EQ(list.out, "");
            EXPECT_NE(list.err.find(refusal), std::string::npos) << list.err;
        }
        EXPECT_EQ(dir.ReadFile(c.name), c.bytes);
    }
    // The first record is whole and is listed; the cut second one is left out.
    EXPECT_EQ(Dump({(dir / "cut.log").string()}).out, "1\ta\t10.0.0.1\tTCP\n");
}

TEST(CallLogTools, HelpGoesToStandardOutputAndUsageErrorsToStandardError) {
    for (const char* tool : {VELMORA_CALLLOG_DUMP, VELMORA_CALLLOG_GENERATOR}) {
        SCOPED_TRACE(tool);
        for (const char* help : {"--help", "-h"}) {
            const ToolRun run = RunTool(tool, {help}, true);
            EXPECT_EQ(run.exitCode, 0);
            // rfind from position 0 matches at the start or nowhere, so the help must begin with
            // the usage line.
            EXPECT_EQ(run.out.rfind("usage: ", 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        }
        const ToolRun wrong = RunTool(tool, {"--no-such-option"}, true);
        EXPECT_EQ(wrong.exitCode, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_NE(wrong.err.find("usage: "), std::string::npos) << wrong.err;
    }
}

TEST(CallLogTools, GeneratorWritesWhatTheHostWrites) {
    TempDir dir;
    const std::string file = (dir / "call.log").string();
    ASSERT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"--deleted", "2,4", "5", file}).exitCode, 0);
    // Deleted records keep their place in the file: five of 896 bytes, though three are listed
    // below.
    EXPECT_EQ(std::filesystem::file_size(file), 8u + 5 * 896);
    const ToolRun run = Dump({file});
    EXPECT_EQ(run.exitCode, 0);
    int lines = 0;
    for (const char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(run.out.substr(0, 2), "1\t");
    EXPECT_NE(run.out.find("\n3\t"), std::string::npos);
    EXPECT_NE(run.out.find("\n5\t"), std::string::npos);

    // The -4 is taken as the value of --count, not as an option; three records follow a negative
    // count, and none is listed.
    ASSERT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"--count", "-4", "3", file}).exitCode, 0);
    EXPECT_EQ(Dump({file}).out, "");
    // A count that is no number and a missing file name are both usage errors.
    EXPECT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"many", file}).exitCode, 2);
    EXPECT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"3"}).exitCode, 2);
}

}  // namespace
