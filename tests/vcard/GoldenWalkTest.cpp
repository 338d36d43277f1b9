#include "CardDump.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every input file of the data folder (.msv or .vcf) is read as the drop import reads it; the
// outcome, the messages and the walk of the first card must match the .txt beside it.
std::vector<std::string> InputFiles(const fs::path& folder = VCARD_TEST_DATA_DIR) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".msv" || extension == ".vcf") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class GoldenWalkTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenWalkTest, DumpMatchesExpectedWalk) {
    const fs::path input = fs::path(VCARD_TEST_DATA_DIR) / GetParam();
    fs::path expected = input;
    expected.replace_extension(".txt");
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(vcard_dump::DumpFile(ReadFile(input)), ReadFile(expected));
}

TEST(GoldenWalk, ACardTooLargeToBuildIsSaidSo) {
    // Half a megabyte of flags on one line would build a tree many times the file's size.
    std::string flags = "[vCard\nFN=Flags\nT:";
    for (int i = 0; i < 256 * 1024; ++i) flags += "A,";
    EXPECT_EQ(vcard_dump::DumpFile(flags + "A=1\n]\n"), "result: card too large\n");
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(DataFiles, GoldenWalkTest, testing::ValuesIn(InputFiles()), TestName);

// Files shaped as phones and desktop programs export them: the entry a drop would add must
// match the .txt beside each.
const fs::path kEntryFiles = fs::path(VCARD_TEST_DATA_DIR) / "entries";

class GoldenEntryTest : public testing::TestWithParam<std::string> {};

TEST_P(GoldenEntryTest, DumpMatchesExpectedEntry) {
    const fs::path input = kEntryFiles / GetParam();
    fs::path expected = input;
    expected.replace_extension(".txt");
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(vcard_dump::DumpEntry(ReadFile(input)), ReadFile(expected));
}

INSTANTIATE_TEST_SUITE_P(ExportedFiles, GoldenEntryTest, testing::ValuesIn(InputFiles(kEntryFiles)),
                         TestName);

// The tool itself: its exit codes, and that --entry writes no file.
TEST(VCardDumpToolTest, EntryExitCodes) {
    const fs::path folder =
        fs::temp_directory_path() / ("vcard-dump-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto run = [&folder](const std::string& arguments) {
        const std::string command = "cd '" + folder.string() + "' && '" VCARD_DUMP_PATH "' " +
                                    arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--entry '" + (kEntryFiles / "iphone-30-photo.vcf").string() + "'"), 0);
    EXPECT_EQ(run("--entry '" + (kEntryFiles / "not-a-card.vcf").string() + "'"), 1);
    EXPECT_EQ(run("--entry"), 2);
    EXPECT_EQ(run("--entry a b"), 2);
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

// A path that opens but cannot be read, such as a folder, is an error with a message, in
// either mode, and never an abort.
TEST(VCardDumpToolTest, UnreadableFileIsAnError) {
    const fs::path folder =
        fs::temp_directory_path() / ("vcard-dump-dir-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const std::string mode : {"", "--entry "}) {
        const std::string command =
            "'" VCARD_DUMP_PATH "' " + mode + "'" + folder.string() + "' 2>&1 >/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string error;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) error += buffer;
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << mode;
        EXPECT_EQ(WEXITSTATUS(status), 1) << mode;
        EXPECT_NE(error.find("cannot read"), std::string::npos) << mode << error;
    }
    fs::remove_all(folder);
}

}  // namespace
