// Books that can only be read (by users who may not write them, on read-only mounts, on a full
// disk): they are read whole, every commit of a writer shows, and the book and everything beside
// it are left as they were.
#include "store/CAddresses.h"

#include "store/CDatabaseException.h"
#include "store/CReadOnlyBookException.h"
#include "store/CWriteTransaction.h"
#include "store/CollectingAddressList.h"
#include "support/BookFiller.h"
#include "support/SmallTmpfs.h"
#include "support/TempDir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

constexpr uid_t kOtherUser = 65534;  // nobody

// The IDs a fill hands over, in the order they come.
class IDList final : public CollectingAddressList {
  public:
    // Relies on `items` keeping arrival order with the ID as the second half of each entry, so a
    // repeated or misplaced row shows up in the result instead of being sorted away.
    std::vector<std::int32_t> Ids() const {
        std::vector<std::int32_t> ids;
        for (const auto& item : items) ids.push_back(item.second);
        return ids;
    }

  protected:
    std::string Kept(std::string_view) const override { return {}; }
};

// The transaction is opened before the free ID is asked for, so the ID and the row that uses it
// belong to one change. Each call is a commit of its own, and anything thrown on the way leaves
// before Commit. Called on a book that can only be read, it ends in CReadOnlyBookException, which
// the full disk test relies on.
void Add(CAddresses& store, const std::string& name) {
    CWriteTransaction transaction(store);
    const std::int32_t id = store.GetNextFreeID();
    store.NewRecord();
    store.SetID(id);
    store.SetName(name);
    store.SaveRecord();
    transaction.Commit();
}

// Crosses a pipe as raw bytes, so it must stay plain numbers without pointers or strings. `last`
// is the length of the newest whole list, and `errors` is -1 when the viewer could not start at
// all.
struct ReaderResult {
    int reads = 0;
    int errors = 0;
    int incomplete = 0;
    int last = 0;
};

// A viewer in a process of another user: lists the book again and again until it holds
// `final` rows (or 20 seconds have passed), counting failed lists and lists that are not rows 1
// to N with N never shrinking.
[[noreturn]] void RunViewer(const fs::path& book, int ready, int results, int final) {
    ReaderResult result;
    // Groups and group ID have to go first: after setuid the process no longer has the right to
    // change them. The chain stops at the first call that fails.
    bool dropped =
        ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0;
    CAddresses store(book.string());
    if (!dropped || !store.OpenOrCreate() || !store.IsReadOnly()) {
        std::fprintf(stderr, "viewer: %s\n", dropped ? store.OpenError().c_str() : "no setuid");
        result.errors = -1;
    }
    // Sent even when the start failed, because the parent waits for one byte from each viewer; the
    // failure itself travels in `errors`.
    const char byte = 'r';
    if (::write(ready, &byte, 1) != 1) ::_exit(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An `errors` of -1 skips the loop entirely. The deadline is looked at only between two lists,
    // so a viewer that never reaches `final` still reports what it has seen.
    while (result.errors >= 0 && result.last < final &&
           std::chrono::steady_clock::now() < deadline) {
        IDList list;
        try {
            store.FillAddressList(list);
        } catch (const std::exception& error) {
            // Only the first error is printed, while all are counted. A failed list adds nothing
            // to `reads` and leaves `last` alone.
            if (result.errors++ == 0) std::fprintf(stderr, "viewer: %s\n", error.what());
            continue;
        }
        ++result.reads;
        const std::vector<std::int32_t> ids = list.Ids();
        const int count = static_cast<int>(ids.size());
        // Two conditions make a list whole: it is no shorter than the last whole one, and position
        // i holds ID i + 1. After 2000 rows a list of 1999 fails at once; IDs 1, 2, 4 fail at i =
        // 2, where 3 is due.
        bool whole = count >= result.last;
        for (int i = 0; whole && i < count; ++i) whole = ids[static_cast<std::size_t>(i)] == i + 1;
        if (!whole) {
            ++result.incomplete;
        } else {
            result.last = count;
        }
    }
    // The struct is far below the size up to which pipe writes are atomic, so the results of
    // several viewers cannot mix. Leaving through _exit keeps the forked child from running the
    // exit handlers and flushing the buffered output it inherited from the test process.
    const bool sent = ::write(results, &result, sizeof result) == sizeof result;
    ::_exit(sent ? 0 : 2);
}

// Gives each test a folder that another user can list and read but not write, which is what turns
// the viewers into readers only.
class CAddressesViewersTest : public testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so nothing is forked without the
        // right to switch users.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run viewers as another user";
        // The other user may enter the folder and read the book, never write either.
        fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    }

    fs::path Book() const { return m_dir / "address.mdb"; }

    TempDir m_dir;
};

TEST_F(CAddressesViewersTest, ViewersWhoMayNotWriteSeeEveryCommitWhileTheOwnerWrites) {
    constexpr int kRows = 2000;
    constexpr int kAdded = 300;
    constexpr int kViewers = 3;
    struct Case {
        const char* title;
        bool withoutLog;  // as books that older versions closed were left
    };
    for (const Case& c : {Case{"closed by its owner", false}, Case{"without its log", true}}) {
        SCOPED_TRACE(c.title);
        // Removing a file that is not there is no error, so the first pass gets through as well.
        // The log and shared memory must go with the book, or the new book would meet the
        // leftovers of the old one.
        fs::remove(Book());
        fs::remove(m_dir / "address.mdb-wal");
        fs::remove(m_dir / "address.mdb-shm");
        {
            CAddresses store(Book().string());
            ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
        }
        ASSERT_TRUE(testing_support::FillBook(
            Book().string(), kRows, [](int id) { return "Row " + std::to_string(id); },
            "10.0.0.1"));
        // The viewers cannot create these files in a folder they may not write, so here they have
        // to open the book without them and still follow the owner once it starts to log.
        if (c.withoutLog) {
            fs::remove(m_dir / "address.mdb-wal");
            fs::remove(m_dir / "address.mdb-shm");
        }

        int ready[2];
        int results[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(results), 0);
        std::vector<pid_t> viewers;
        for (int i = 0; i < kViewers; ++i) {
            // The forks come while this process holds no open store, since an SQLite connection
            // must not be carried across a fork.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // RunViewer never returns, so a child cannot go on to fork viewers of its own. The
            // target is 2000 + 300 = 2300 rows.
            if (child == 0) RunViewer(Book(), ready[1], results[1], kRows + kAdded);
            viewers.push_back(child);
        }
        ::close(ready[1]);
        ::close(results[1]);
        // Waiting for all viewers puts every commit of the owner after their opening. The parent
        // closed its own write ends first, so if all viewers die the read returns 0 instead of
        // blocking forever.
        for (int i = 0; i < kViewers; ++i) {
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        {
            CAddresses owner(Book().string());
            ASSERT_TRUE(owner.OpenOrCreate()) << owner.OpenError();
            ASSERT_FALSE(owner.IsReadOnly());
            // 300 separate commits, so a viewer may rightly see any length from 2000 to 2300, but
            // never a gap.
            for (int i = 0; i < kAdded; ++i) Add(owner, "Added " + std::to_string(i));
        }
        ReaderResult total;
        for (const pid_t viewer : viewers) {
            ReaderResult result;
            // Results arrive in the order the viewers finish, so this one need not belong to the
            // process waited for below. That is harmless, as every viewer must meet the same
            // expectations.
            EXPECT_EQ(::read(results[0], &result, sizeof result),
                      static_cast<ssize_t>(sizeof result));
            int status = 0;
            ::waitpid(viewer, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(result.errors, 0);
            EXPECT_EQ(result.incomplete, 0);
            EXPECT_EQ(result.last, kRows + kAdded);
            total.reads += result.reads;
            total.errors += result.errors;
            total.incomplete += result.incomplete;
        }
        ::close(ready[0]);
        ::close(results[0]);
        std::printf("%s: %d viewers, %d lists, %d errors, %d incomplete\n", c.title, kViewers,
                    total.reads, total.errors, total.incomplete);
    }
}

// A book whose last writer went without folding its log into it: rows 1 to 3 in the book, 4
// to 6 only in its log, and the shared memory beside it.
void MakeBookWithLog(const fs::path& book) {
    {
        CAddresses store(book.string());
        ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
        for (int i = 1; i <= 3; ++i) Add(store, "In the book " + std::to_string(i));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(book.c_str(), &db), SQLITE_OK);
    // SQLite normally folds the log into the book and deletes it when the last connection closes;
    // this switch leaves both files standing.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA wal_autocheckpoint = 0;"
                           "INSERT INTO Table1 (ID, Name) VALUES (4, 'Logged 4');"
                           "INSERT INTO Table1 (ID, Name) VALUES (5, 'Logged 5');"
                           "INSERT INTO Table1 (ID, Name) VALUES (6, 'Logged 6');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // An empty log would let the tests pass without showing that logged rows are read.
    ASSERT_GT(fs::file_size(book.string() + "-wal"), 0u);
}

// Every file of a folder with its bytes and modification time, and the folder's own time.
struct FolderState {
    std::map<std::string, std::pair<std::string, std::int64_t>> files;
    std::int64_t folderTime = 0;

    // Compares names, bytes, file times and the folder time, so even a file created and deleted
    // again can show through the folder's changed time.
    bool operator==(const FolderState&) const = default;
};

std::int64_t ModificationTime(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return -1;
    // Nanoseconds in one number: 2 s and 5 ns give 2000000005. The seconds are widened before the
    // multiplication so that it is done in 64 bits.
    return std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
}

FolderState StateOf(const fs::path& folder) {
    FolderState state;
    state.folderTime = ModificationTime(folder);
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string bytes;
        if (FILE* file = std::fopen(entry.path().c_str(), "rb")) {
            char buffer[4096];
            // Reads until a chunk comes back empty: 5000 bytes arrive as 4096, then 904, then 0.
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        state.files[entry.path().filename().string()] = {bytes, ModificationTime(entry.path())};
    }
    return state;
}

TEST(ReadOnlyBooks, AreReadWholeAndLeftUntouchedEvenByTheSuperuser) {
    struct Case {
        const char* title;
        // Makes the book at the path read-only; false when this machine cannot.
        std::function<bool(const fs::path& book)> make;
    };
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Declared outside the loop because the third case captures it by reference and must see the
    // mount of the current pass.
    std::unique_ptr<testing_support::SmallTmpfs> mount;
    const std::vector<Case> cases = {
        {"0444 with its log and a shared memory it could write",
         [&](const fs::path& book) {
             fs::permissions(book, readOnly);
             return true;
         }},
        {"0444 with its log and no shared memory",
         [&](const fs::path& book) {
             fs::permissions(book, readOnly);
             fs::remove(book.string() + "-shm");
             return true;
         }},
        {"on a read-only mount with its log",
         [&](const fs::path& book) {
             // Checked from left to right, so the switch to read-only is tried only on a working
             // mount. Without one the book lies in the plain folder and the case is passed over.
             return mount != nullptr && mount->Mounted() && mount->MakeReadOnly() &&
                    book.parent_path() == mount->Path();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const TempDir dir;
        mount = std::make_unique<testing_support::SmallTmpfs>(dir / "mount", 1 << 20);
        const fs::path book = (mount->Mounted() ? mount->Path() : dir.Path()) / "book.mdb";
        ASSERT_NO_FATAL_FAILURE(MakeBookWithLog(book));
        if (!c.make(book)) {
            std::printf("%s: cannot be made here, passed over\n", c.title);
            continue;
        }
        // Taken after the case has made its changes, so only what the store does counts. The
        // second state is taken once the store is closed, which covers closing too.
        const FolderState before = StateOf(book.parent_path());
        {
            CAddresses store(book.string());
            ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
            EXPECT_TRUE(store.IsReadOnly());
            IDList list;
            store.FillAddressList(list);
            // Rows 4 to 6 exist only in the log, so a reader that ignored it would stop at 3.
            EXPECT_EQ(list.Ids(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
            ASSERT_TRUE(store.SeekID(6));
            EXPECT_EQ(store.GetName(), "Logged 6");
            try {
                store.RequireWritable();
                ADD_FAILURE() << "a read-only book takes changes";
            } catch (const CReadOnlyBookException& error) {
                EXPECT_EQ(std::string(error.what()), "book.mdb is read-only.");
            }
        }
        EXPECT_TRUE(StateOf(book.parent_path()) == before) << "the book or its folder changed";
        // The mount point lies inside `dir`, so the mount is destroyed before the folder is at the
        // end of the pass.
        mount.reset();
    }
}

TEST(FullDisk, AnIntactBookOpensForReadingAndLeavesNothingBehind) {
    const TempDir dir;
    const testing_support::SmallTmpfs disk(dir / "disk", 1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "needs a small tmpfs, which only root may mount";
    const fs::path book = disk.Path() / "address.mdb";
    {
        CAddresses store(book.string());
        ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
        for (int i = 1; i <= 3; ++i) Add(store, "Row " + std::to_string(i));
    }
    struct Case {
        const char* title;
        bool withoutLog;  // as books that older versions closed were left
    };
    for (const Case& c : {Case{"with its log", false}, Case{"without its log", true}}) {
        SCOPED_TRACE(c.title);
        if (c.withoutLog) {
            fs::remove(book.string() + "-wal");
            fs::remove(book.string() + "-shm");
        }
        // Filled anew in each pass, since removing the log and shared memory can free room that a
        // writer could use.
        ASSERT_TRUE(disk.Fill());
        const FolderState before = StateOf(disk.Path());
        {
            CAddresses store(book.string());
            ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
            EXPECT_TRUE(store.IsReadOnly());
            IDList list;
            store.FillAddressList(list);
            EXPECT_EQ(list.Ids(), (std::vector<std::int32_t>{1, 2, 3}));
            try {
                Add(store, "Refused");
                ADD_FAILURE() << "a change was taken on a full disk";
            } catch (const CReadOnlyBookException& error) {
                EXPECT_EQ(std::string(error.what()),
                          "The disk is full: Address.mdb can be read, but no change can be saved.");
            }
        }
        EXPECT_TRUE(StateOf(disk.Path()) == before) << "something was left behind";
    }
    // No book can be made there, and no part of one is left.
    const FolderState before = StateOf(disk.Path());
    CAddresses other((disk.Path() / "other.mdb").string());
    EXPECT_THROW(other.OpenOrCreate(), CDatabaseException);
    // Only the files are compared: making a book and taking it away again may change the folder's
    // own time.
    EXPECT_TRUE(StateOf(disk.Path()).files == before.files) << "a book being made was left behind";
}

}  // namespace
