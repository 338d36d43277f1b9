// Replacing a file whole, through the links a user keeps to it.
#include "platform/files/AtomicFile.h"

#include "support/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, WritesThroughLinksToTheirTarget) {
    TempDir dir;
    std::filesystem::create_directories(dir / "dotfiles");
    std::filesystem::create_directories(dir / "config");
    dir.WriteFile("dotfiles/Uls.ini", "old");
    std::filesystem::permissions(dir / "dotfiles/Uls.ini", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
    // An absolute link, a relative one, and a link to a link.
    std::filesystem::create_symlink(dir / "dotfiles/Uls.ini", dir / "config/absolute.ini");
    std::filesystem::create_symlink("../dotfiles/Uls.ini", dir / "config/relative.ini");
    std::filesystem::create_symlink("relative.ini", dir / "config/chained.ini");
    for (const char* name : {"absolute.ini", "relative.ini", "chained.ini"}) {
        SCOPED_TRACE(name);
        const auto link = dir / "config" / name;
        ASSERT_TRUE(platform::WriteFileAtomically(link, std::string("new ") + name));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(dir.ReadFile("dotfiles/Uls.ini"), std::string("new ") + name);
        EXPECT_EQ(std::filesystem::status(dir / "dotfiles/Uls.ini").permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(Names(dir / "dotfiles"), std::vector<std::string>{"Uls.ini"});
    EXPECT_EQ(Names(dir / "config"),
              (std::vector<std::string>{"absolute.ini", "chained.ini", "relative.ini"}));

    // A link whose target is missing makes the target, with the mode asked for.
    std::filesystem::create_symlink(dir / "dotfiles/new.ini", dir / "config/dangling.ini");
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "config/dangling.ini", "made", nullptr, 0600));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config/dangling.ini"));
    EXPECT_EQ(dir.ReadFile("dotfiles/new.ini"), "made");
    struct stat status {};
    ASSERT_EQ(::stat((dir / "dotfiles/new.ini").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// The unflushed write is for files made inside a folder of ours: a link there is replaced, and
// nothing outside the folder is written.
TEST(AtomicFile, TheUnflushedWriteReplacesALinkItself) {
    TempDir dir;
    dir.WriteFile("outside", "theirs");
    std::filesystem::create_directories(dir / "pictures");
    std::filesystem::create_symlink(dir / "outside", dir / "pictures/1.png");
    ASSERT_TRUE(platform::WriteFileAtomicallyUnflushed(dir / "pictures/1.png", "ours"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "pictures/1.png"));
    EXPECT_EQ(dir.ReadFile("pictures/1.png"), "ours");
    EXPECT_EQ(dir.ReadFile("outside"), "theirs");
}

}  // namespace
