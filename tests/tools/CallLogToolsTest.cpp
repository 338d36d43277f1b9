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

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a tool with the arguments, its standard error discarded.
ToolRun RunTool(const char* tool, const std::vector<std::string>& args) {
    std::string command = Quote(tool);
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " 2>/dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ToolRun Dump(const std::vector<std::string>& args) { return RunTool(VELMORA_CALLLOG_DUMP, args); }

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
    GeneratedRecord odd = Record(4, "Tab\there", "line\r\nbreak\nand\rmore");
    odd.protocol = "T\tP";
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
    EXPECT_EQ(Dump({"--mark-deleted", "7", file.string()}).exitCode, 1);
    EXPECT_EQ(Dump({"--delete-all", file.string()}).exitCode, 0);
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
    EXPECT_EQ(Dump({file}).out, "1\ta\t10.0.0.1\tTCP\n");
}

TEST(CallLogTools, GeneratorWritesWhatTheHostWrites) {
    TempDir dir;
    const std::string file = (dir / "call.log").string();
    ASSERT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"--deleted", "2,4", "5", file}).exitCode, 0);
    EXPECT_EQ(std::filesystem::file_size(file), 8u + 5 * 896);
    const ToolRun run = Dump({file});
    EXPECT_EQ(run.exitCode, 0);
    int lines = 0;
    for (const char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(run.out.substr(0, 2), "1\t");
    EXPECT_NE(run.out.find("\n3\t"), std::string::npos);
    EXPECT_NE(run.out.find("\n5\t"), std::string::npos);

    ASSERT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"--count", "-4", "3", file}).exitCode, 0);
    EXPECT_EQ(Dump({file}).out, "");
    EXPECT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"many", file}).exitCode, 2);
    EXPECT_EQ(RunTool(VELMORA_CALLLOG_GENERATOR, {"3"}).exitCode, 2);
}

}  // namespace
