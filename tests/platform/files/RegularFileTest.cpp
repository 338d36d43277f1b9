// Reading files that other programs can put in our files' place: FIFOs, devices, folders, files
// beyond their bound, and files whose size the system does not tell.
#include "platform/files/RegularFile.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using platform::ReadFault;
using platform::ReadRegularFile;
using platform::RegularFile;
using testing_support::TempDir;

// The bound passed is 100, so "big" with its 101 bytes is the smallest file that must be refused.
// Links are followed to what they name: one to a plain file is read, one to a FIFO is refused like
// the FIFO itself. The FIFO has no writer, so a plain blocking open for reading would hang the
// test, and /dev/zero never ends.
TEST(RegularFile, OnlyARegularFileWithinItsBoundIsRead) {
    TempDir dir;
    dir.WriteFile("plain", "bytes");
    dir.WriteFile("big", std::string(101, 'x'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    std::filesystem::create_symlink(dir / "plain", dir / "link-to-plain");
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* name;
        ReadFault fault;
        const char* said;
    };
    const Case cases[] = {
        {"plain", ReadFault::None, ""},
        {"link-to-plain", ReadFault::None, ""},
        {"big", ReadFault::TooLarge, "larger than 100 bytes"},
        {"fifo", ReadFault::NotRegular, "not a regular file"},
        {"link-to-fifo", ReadFault::NotRegular, "not a regular file"},
        {"zero", ReadFault::NotRegular, "not a regular file"},
        {"folder", ReadFault::NotRegular, "not a regular file"},
        {"missing", ReadFault::Missing, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = ReadRegularFile(dir / c.name, 100);
        EXPECT_EQ(contents.fault, c.fault);
        // A fault must come with no bytes, so a caller never gets part of a file that was refused.
        EXPECT_EQ(contents.bytes, c.fault == ReadFault::None ? "bytes" : "");
        if (c.fault != ReadFault::None) {
            EXPECT_EQ(platform::DescribeReadFault(dir / c.name, contents, 100),
                      (dir / c.name).string() + ": " + c.said);
        }
    }
    // A bound of whole mebibytes is told in MiB, whereas the bound of 100 above is told in bytes.
    EXPECT_EQ(platform::DescribeReadFault("f", ReadFault::TooLarge, 0, 16 * 1024 * 1024),
              "f: larger than 16 MiB");
}

TEST(RegularFile, AFileOfExactlyTheBoundIsReadWhole) {
    TempDir dir;
    std::string bytes(200000, '\0');
    // Repeating the alphabet rather than one letter lets the comparison notice pieces that are
    // swapped or repeated, not only a wrong length.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const auto path = dir.WriteFile("large", bytes);
    const auto whole = ReadRegularFile(path, bytes.size());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.bytes, bytes);
    // The bound is inclusive: 200000 bytes pass with a bound of 200000 and fail with 199999.
    EXPECT_EQ(ReadRegularFile(path, bytes.size() - 1).fault, ReadFault::TooLarge);
    EXPECT_EQ(ReadRegularFile(dir.WriteFile("empty", ""), 0).bytes, "");
}

TEST(RegularFile, TheBoundHoldsForFilesThatTellNoSize) {
    // /proc files say they are empty and still hold bytes.
    const auto status = ReadRegularFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_NE(status.bytes.find("Umask:"), std::string::npos);
    // The size told beforehand is 0, which is under 10, so only counting bytes while reading can
    // find this file too large.
    EXPECT_EQ(ReadRegularFile("/proc/self/status", 10).fault, ReadFault::TooLarge);
}

TEST(RegularFile, ACreatedFileHasTheModeAskedForWhateverTheUmask) {
    TempDir dir;
    // The umask belongs to the whole process. It is put back before the first ASSERT, which could
    // otherwise leave the test early and pass 0777 on to later tests.
    const mode_t previous = ::umask(0);
    const RegularFile made = RegularFile::Open(dir / "made", O_RDWR | O_CREAT | O_EXCL, 0600);
    ::umask(0777);
    // Under a umask of 0777 a plain open would create this file with mode 0, so 0600 has to be set
    // after creation.
    const RegularFile masked = RegularFile::Open(dir / "masked", O_RDWR | O_CREAT, 0600);
    ::umask(previous);
    ASSERT_TRUE(made);
    ASSERT_TRUE(masked);
    for (const char* name : {"made", "masked"}) {
        struct stat status {};
        ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    }
    // The flags given to Open name no O_CLOEXEC, yet the descriptor must not leak into programs
    // started later.
    EXPECT_TRUE(::fcntl(made.Descriptor(), F_GETFD) & FD_CLOEXEC);
    // O_EXCL: neither an existing file nor a link, even a dangling one, is opened.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* name : {"made", "dangling"}) {
        const RegularFile again = RegularFile::Open(dir / name, O_RDWR | O_CREAT | O_EXCL);
        EXPECT_FALSE(again) << name;
        EXPECT_EQ(again.Error(), EEXIST) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

}  // namespace
