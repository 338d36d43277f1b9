/*
 * Checks how an entry's picture is saved, resolved and removed in the pictures folder beside the
 * book, using real files in temporary folders. The path text that Save answers goes to Resolve for
 * reading and, with the entry's ID, to RemoveSaved. The other cases cover a save that fails, a
 * save while another thread creates files, and symbolic links standing where the folder or the
 * picture should be. No book file is ever made here, only its path is given.
 */
#include "store/EntryPictures.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(EntryPicturesTest, SavedBesideTheBookAndRemovedOnlyWhenItsOwn) {
    testing_support::TempDir dir;
    const EntryPictures pictures(dir / "books" / "address.mdb");
    const std::vector<unsigned char> bytes = {0xFF, 0xD8, 0xFF, 0x00};
    const auto saved = pictures.Save(7, "jpg", bytes);
    ASSERT_EQ(saved, "pictures/7.jpg");
    const fs::path file = dir / "books" / "pictures" / "7.jpg";
    EXPECT_EQ(fs::file_size(file), bytes.size());
    EXPECT_EQ(pictures.Resolve(*saved), file.string());
    // Absolute and blank Picture texts stay as they are.
    EXPECT_EQ(pictures.Resolve("/home/ann/me.bmp"), "/home/ann/me.bmp");
    EXPECT_EQ(pictures.Resolve(" "), " ");

    // Another entry's picture, or a file the user chose, is never removed.
    pictures.RemoveSaved(8, "pictures/7.jpg");
    // The same file by its absolute path counts as one the user chose, so it stays.
    pictures.RemoveSaved(7, file.string());
    // Tidied as text this is pictures/7.jpg, so the match must be made on the text as it was
    // stored.
    pictures.RemoveSaved(7, "pictures/7.jpg/../7.jpg");
    EXPECT_TRUE(fs::exists(file));
    pictures.RemoveSaved(7, "pictures/7.jpg");
    EXPECT_FALSE(fs::exists(file));
}

TEST(EntryPicturesTest, AFailedSaveLeavesNothing) {
    testing_support::TempDir dir;
    // A file where the folder should be: the picture cannot be written.
    std::ofstream(dir / "pictures") << "in the way";
    const EntryPictures pictures(dir / "address.mdb");
    EXPECT_FALSE(pictures.Save(1, "png", std::vector<unsigned char>{1, 2, 3}));
    // The one entry left is the blocking file; a temporary left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(EntryPicturesTest, SavingLeavesTheModeOfFilesOtherThreadsMakeAlone) {
    testing_support::TempDir dir;
    const EntryPictures pictures(dir / "address.mdb");
    // The mask belongs to the whole process, not to a thread. With 022, a file asked for with 0666
    // gets 0644, so any other mode means the mask was changed during a save.
    const mode_t previous = ::umask(022);
    std::atomic<bool> stop{false};
    std::atomic<int> widened{0};
    std::thread other([&] {
        const std::string file = (dir / "other").string();
        while (!stop) {
            // O_EXCL makes each pass create a new file, since an existing one would keep its old
            // mode.
            const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0) continue;
            struct stat status {};
            if (::fstat(fd, &status) == 0 && (status.st_mode & 0777) != 0644) ++widened;
            ::close(fd);
            ::unlink(file.c_str());
        }
    });
    const std::vector<unsigned char> bytes = {'B', 'M'};
    for (int i = 0; i < 5000 && widened == 0; ++i) {
        ASSERT_TRUE(pictures.Save(i % 50, "bmp", bytes));
        // Removing the picture makes the next save under this name create a file again.
        fs::remove(dir / "pictures" / (std::to_string(i % 50) + ".bmp"));
    }
    // Must come before the join, as the other thread loops until it sees this.
    stop = true;
    other.join();
    ::umask(previous);
    EXPECT_EQ(widened, 0) << "a file another thread made meanwhile lost the process's mask";
}

TEST(EntryPicturesTest, LinksPlantedInPicturesNeverMoveAWriteOrARemovalOutside) {
    const std::vector<unsigned char> bytes = {0xFF, 0xD8, 0xFF, 0x00};
    struct Case {
        const char* title;
        // Plants the links in the book's folder, given the folder outside it.
        void (*plant)(const fs::path& book, const fs::path& outside);
    };
    const Case cases[] = {
        {"pictures/ a link to a folder elsewhere",
         [](const fs::path& book, const fs::path& outside) {
             // Through this link pictures/7.jpg is the outside 7.jpg.
             fs::create_directory_symlink(outside, book / "pictures");
         }},
        {"the picture's name a link to a file elsewhere",
         [](const fs::path& book, const fs::path& outside) {
             fs::create_directory(book / "pictures");
             fs::create_symlink(outside / "7.jpg", book / "pictures" / "7.jpg");
         }},
        {"the picture's name a dangling link",
         [](const fs::path& book, const fs::path& outside) {
             fs::create_directory(book / "pictures");
             // The target does not exist, so a write that followed the link would show up as
             // new.jpg in the listing below.
             fs::create_symlink(outside / "new.jpg", book / "pictures" / "7.jpg");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testing_support::TempDir book;
        testing_support::TempDir outside;
        std::ofstream(outside / "7.jpg") << "not a picture of ours";
        // Named as a temporary of 7.jpg would be: the user's too, beside the link's target.
        std::ofstream(outside / ".7.jpg.AbC123") << "the user's own";
        c.plant(book.Path(), outside.Path());
        const EntryPictures pictures(book / "address.mdb");

        // Save must refuse here, not replace the link with a picture.
        EXPECT_EQ(pictures.Save(7, "jpg", bytes), std::nullopt);
        pictures.RemoveSaved(7, "pictures/7.jpg");
        pictures.RemoveKilledDrops(7, "pictures/7.jpg");

        EXPECT_EQ(outside.ReadFile("7.jpg"), "not a picture of ours");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outside.Path()))
            left.push_back(entry.path().filename().string());
        // Directory iteration has no set order, so the names are sorted before comparing.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{".7.jpg.AbC123", "7.jpg"}))
            << "a file was made or removed outside";
        // The planted links stay as they were.
        EXPECT_TRUE(fs::is_symlink(book / "pictures") ||
                    fs::is_symlink(book / "pictures" / "7.jpg"));
    }
}
