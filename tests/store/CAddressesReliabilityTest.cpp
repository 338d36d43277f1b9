// The address book under several processes, on read-only and unusable files, and across a
// loss of power.
#include "store/CAddresses.h"

#include "store/CDatabaseException.h"
#include "store/CFlushWindow.h"
#include "store/CReadOnlyBookException.h"
#include "store/CWriteTransaction.h"
#include "support/ChildProcesses.h"
#include "support/FilePermissionsEnforced.h"
#include "support/RecordingMessageBox.h"
#include "support/SyncCountingVfs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::CurrentDirectory;
using testing_support::RunInChildProcesses;
using testing_support::TempDir;

namespace fs = std::filesystem;

// Every ID of the book at `file`, read by a connection of its own.
std::vector<int> IDs(const fs::path& file) {
    // Going straight to SQLite shows what is committed in the file, not what a CAddresses object
    // holds in memory. If preparing fails, the statement stays null, stepping it returns no row,
    // and the caller compares against an empty list.
    std::vector<int> ids;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT ID FROM Table1 ORDER BY ID", -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    while (sqlite3_step(statement) == SQLITE_ROW) ids.push_back(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ids;
}

// Comparing this with the ordered IDs of a book proves in one step that there is no gap, no
// duplicate and no extra row.
std::vector<int> OneTo(int last) {
    std::vector<int> ids;
    for (int id = 1; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Adds a row as AddUser and the pages do: the next free ID and the row in one transaction.
void AddInTransaction(CAddresses& store, const std::string& name) {
    // Opened before the ID is read, so that reading the highest ID and inserting the row belong
    // together. With the read outside, two processes could both see 7 as the highest and both try
    // to save 8.
    CWriteTransaction transaction(store);
    const std::int32_t id = store.GetNextFreeID();
    store.NewRecord();
    store.SetName(name);
    store.SetID(id);
    store.SaveRecord();
    // Leaving the scope without this call would roll the row back.
    transaction.Commit();
}

// Gives each test a temporary folder as its current directory, because a CAddresses made with an
// empty name uses address.mdb there. Members are built in the order of declaration, so m_dir must
// stay ahead of m_current, which needs its path.
class CAddressesReliabilityTest : public testing::Test {
  protected:
    fs::path File() const { return m_dir / "address.mdb"; }

    TempDir m_dir;
    CurrentDirectory m_current{m_dir.Path()};
    testing_support::RecordingMessageBox m_boxes;
};

TEST_F(CAddressesReliabilityTest, ConcurrentFirstStartsAllOpenOneWholeBook) {
    // Four processes start at once on a folder without a book; each must find no file or a
    // whole one, never one still being made.
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        // A new folder for each round makes every round a true first start; repeating it gives the
        // race more chances to show.
        const fs::path folder = m_dir / ("round" + std::to_string(round));
        fs::create_directory(folder);
        ASSERT_NO_FATAL_FAILURE(RunInChildProcesses(4, [&](int index) {
            // The current directory belongs to the process, so this moves the child alone and the
            // parent's stays as it was.
            if (::chdir(folder.c_str()) != 0) return false;
            CAddresses store("");
            if (!store.OpenOrCreate()) {
                // A child has its own copy of the test state, so it reports through stderr and its
                // return value instead of through test assertions.
                std::fprintf(stderr, "child %d: %s\n", index, store.OpenError().c_str());
                return false;
            }
            AddInTransaction(store, "child " + std::to_string(index));
            return true;
        }));
        // One row from each child, numbered 1 to 4, proves that all of them wrote to the same
        // book. Had one child's new file replaced another's, rows would be missing.
        EXPECT_EQ(IDs(folder / "address.mdb"), OneTo(4));
        // Nothing of the making is left beside the book.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // The prefix test lets the book's own -wal and -shm files pass and catches a temporary
            // file under another name.
            EXPECT_TRUE(name.rfind("address.mdb", 0) == 0) << name;
        }
    }
}

TEST_F(CAddressesReliabilityTest, AFirstStartKilledAtAnyPointLeavesNoBookOrAWholeOne) {
    // The fixed seed repeats the same delays in each run, though the point the child has reached
    // by then still depends on scheduling.
    std::mt19937 random(12);
    // Up to 4 ms, so that the kill can land before, during or after the making of the book.
    std::uniform_int_distribution<int> delayUs(0, 4000);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const fs::path folder = m_dir / ("killed" + std::to_string(round));
        fs::create_directory(folder);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child leaves through _exit, which skips the exit handlers and static destructors
            // it inherited from the test process.
            if (::chdir(folder.c_str()) == 0) {
                CAddresses store("");
                store.OpenOrCreate();
            }
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        // waitpid has returned by now, so the child is gone and holds no file or lock while the
        // same folder is opened again.
        const CurrentDirectory inFolder(folder);
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
        AddInTransaction(store, "after");
        // The child added no row, so the first ID handed out is 1 whether the book was left behind
        // or is made now.
        EXPECT_EQ(IDs(folder / "address.mdb"), OneTo(1));
        // What a killed maker left is gone once a book has been made.
        if (fs::exists(folder / "address.mdb")) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name.rfind("address.mdb", 0) == 0) << name;
            }
        }
    }
}

TEST_F(CAddressesReliabilityTest, ConcurrentWritersTakeUniqueIDsAndLoseNothing) {
    {
        // The book is made and closed before the children start. That keeps the race of a first
        // start out of this test, and no open SQLite connection is carried across a fork, which
        // SQLite does not allow.
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
    }
    ASSERT_NO_FATAL_FAILURE(RunInChildProcesses(4, [&](int index) {
        CAddresses store("");
        if (!store.OpenOrCreate()) return false;
        // Names differ between children, for example "349" for the last row of child 3.
        for (int i = 0; i < 50; ++i) AddInTransaction(store, std::to_string(index * 100 + i));
        return true;
    }));
    // 4 children with 50 rows each. A clash of IDs or a lost save would leave fewer than 200 rows.
    EXPECT_EQ(IDs(File()), OneTo(200));
}

TEST_F(CAddressesReliabilityTest, TransactionRolledBackLeavesNothingAndCommittedOneStays) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    AddInTransaction(store, "kept");
    {
        // Goes out of scope without a Commit of its own, which is what rolls the row back.
        CWriteTransaction transaction(store);
        const std::int32_t id = store.GetNextFreeID();
        store.NewRecord();
        store.SetID(id);
        store.SetName("dropped");
        store.SaveRecord();
        // A transaction inside another commits nothing of its own.
        CWriteTransaction inner(store);
        // Has no lasting effect, since the enclosing transaction is still rolled back afterwards.
        inner.Commit();
    }
    EXPECT_EQ(IDs(File()), OneTo(1));
    AddInTransaction(store, "next");
    // The dropped row had taken ID 2. The rollback frees that number, so "next" receives it and
    // the list has no gap.
    EXPECT_EQ(IDs(File()), OneTo(2));
}

TEST_F(CAddressesReliabilityTest, AnInnerTransactionRolledBackTakesBackOnlyItsOwnChanges) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    {
        CWriteTransaction outer(store);
        // The helper opens a transaction of its own, so this commit is already a nested one and
        // stays subject to the outer one.
        AddInTransaction(store, "kept by the outer one");
        {
            // Ends without Commit while the outer transaction is still open, so just the row saved
            // in this block is undone.
            CWriteTransaction inner(store);
            const std::int32_t id = store.GetNextFreeID();
            store.NewRecord();
            store.SetID(id);
            store.SetName("rolled back");
            store.SaveRecord();
        }
        AddInTransaction(store, "also kept");
        outer.Commit();
    }
    EXPECT_EQ(IDs(File()), OneTo(2));
    ASSERT_TRUE(store.SeekID(2));
    // The ID alone would not tell the rows apart, because the rolled-back one had also been given
    // 2; the name does.
    EXPECT_EQ(store.GetName(), "also kept");
}

TEST_F(CAddressesReliabilityTest, InAFlushWindowNoCommitWaitsLongerThanTheWindowForItsFlush) {
    // Declared ahead of the store so that it is in place before the book is opened and outlives
    // the store's connection.
    const testing_support::SyncCountingVfs counting;
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    // The store reads the time from a local variable, so the steps below move the clock exactly
    // and without sleeping.
    store.SetClock([&now] { return now; });
    CFlushWindow window(store);
    AddInTransaction(store, "starts the log");  // the engine flushes a new log's header
    // Leaves nothing waiting, so the age measured below starts with the first step.
    window.Flush();
    struct Step {
        int at;  // ms
        bool flushes;
    };
    // The oldest unflushed commit is flushed by the first commit once it is 50 ms old, so with
    // commits coming quickly none waits 100 ms.
    for (const Step step : {Step{1000, false}, Step{1040, false}, Step{1050, true},
                            Step{1060, false}, Step{1200, true}}) {
        SCOPED_TRACE(step.at);
        // The commit at 1000 starts the wait. At 1040 it is 40 ms old and stays unflushed; at 1050
        // it is 50 ms old, so that commit flushes everything so far. The one at 1060 starts a new
        // wait, and at 1200 that one is 140 ms old and is flushed.
        now = start + std::chrono::milliseconds(step.at);
        const int before = counting.Syncs("-wal");
        AddInTransaction(store, std::to_string(step.at));
        EXPECT_EQ(counting.Syncs("-wal") > before, step.flushes);
    }
    // Before something that may take long, what is unflushed is flushed at once.
    int before = counting.Syncs("-wal");
    window.Flush();
    // The step at 1200 has just flushed, so there is nothing left for this call to do.
    EXPECT_EQ(counting.Syncs("-wal"), before) << "nothing was waiting";
    AddInTransaction(store, "pending");
    before = counting.Syncs("-wal");
    window.Flush();
    EXPECT_GT(counting.Syncs("-wal"), before);
}

TEST_F(CAddressesReliabilityTest, ReadOnlyBookIsOpenedReadOnlyAndTakesSavesOnceWritableAgain) {
    {
        // The block closes the store, so the files are looked at and made read-only with no
        // connection open on them.
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        AddInTransaction(store, "one");
    }
    // The log and the shared memory stay beside the book, with its permissions, and nothing
    // else does.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
        left.push_back(entry.path().filename().string());
        EXPECT_EQ(fs::status(entry.path()).permissions(), fs::status(File()).permissions())
            << left.back();
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"address.mdb", "address.mdb-shm", "address.mdb-wal"}));
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // This touches the book alone; the log and the shared memory beside it keep their permissions.
    fs::permissions(File(), readOnly);
    // All three files are kept byte for byte, because a read-only open could also write to the log
    // or the shared memory.
    const std::string before = m_dir.ReadFile("address.mdb");
    const std::string shmBefore = m_dir.ReadFile("address.mdb-shm");
    const std::string walBefore = m_dir.ReadFile("address.mdb-wal");
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
        EXPECT_TRUE(store.IsReadOnly());
        EXPECT_TRUE(store.DefaultFileWasReadOnly());
        ASSERT_TRUE(store.SeekID(1));
        EXPECT_EQ(store.GetName(), "one");
        // Every change is refused in the book's own words, the superuser's process included.
        const std::vector<std::pair<const char*, std::function<void()>>> changes = {
            {"transaction", [&] { CWriteTransaction transaction(store); }},
            {"new row",
             [&] {
                 store.NewRecord();
                 store.SetID(2);
                 store.SaveRecord();
             }},
            {"edit",
             [&] {
                 ASSERT_TRUE(store.SeekID(1));
                 store.EditRecord();
                 store.SetName("changed");
                 store.SaveRecord();
             }},
            {"delete",
             [&] {
                 ASSERT_TRUE(store.SeekID(1));
                 store.DeleteRecord();
             }},
        };
        for (const auto& [title, change] : changes) {
            SCOPED_TRACE(title);
            try {
                change();
                // Reached when the change did not throw. An exception of another type is not
                // caught below and fails the test as well.
                ADD_FAILURE() << "a read-only book took a change";
            } catch (const CReadOnlyBookException& error) {
                EXPECT_EQ(std::string(error.what()), "Address.mdb is read-only.");
                EXPECT_EQ(error.Caption(), "Mirabold Talvex Address Book");
            }
        }
    }
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents of the
    // files.
    EXPECT_TRUE(m_dir.ReadFile("address.mdb") == before) << "the read-only book was written";
    EXPECT_TRUE(m_dir.ReadFile("address.mdb-shm") == shmBefore) << "its shared memory was written";
    EXPECT_TRUE(m_dir.ReadFile("address.mdb-wal") == walBefore) << "its log was written";
    EXPECT_TRUE(m_boxes.shown.empty());

    fs::permissions(File(), readOnly | fs::perms::owner_write);
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    EXPECT_FALSE(store.IsReadOnly());
    AddInTransaction(store, "two");
    // ID 2 is still free, so the refused new row with that ID left nothing behind.
    EXPECT_EQ(IDs(File()), OneTo(2));
}

TEST_F(CAddressesReliabilityTest, ABookInAFolderThatTakesNoNewFilesIsOpenedReadOnly) {
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        AddInTransaction(store, "one");
    }
    // The book itself may be written, but its log cannot be made beside it (an older version
    // removed it on closing).
    fs::remove(m_dir / "address.mdb-wal");
    fs::remove(m_dir / "address.mdb-shm");
    // Kept so that the folder can be made writable again; files cannot be removed from it
    // otherwise.
    const auto folder = fs::status(m_dir.Path()).permissions();
    fs::permissions(m_dir.Path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    CAddresses store("");
    // The result is stored and asserted later, because a failing ASSERT returns at once and would
    // skip restoring the folder's permissions.
    bool opened = false;
    {
        const testing_support::FilePermissionsEnforced enforced;
        opened = store.OpenOrCreate();
    }
    fs::permissions(m_dir.Path(), folder);
    ASSERT_TRUE(opened) << store.OpenError();
    // The book's own permissions allow writing; it is the folder that makes this open read-only.
    EXPECT_TRUE(store.IsReadOnly());
    ASSERT_TRUE(store.SeekID(1));
    EXPECT_EQ(store.GetName(), "one");
    EXPECT_THROW(store.RequireWritable(), CReadOnlyBookException);
}

TEST_F(CAddressesReliabilityTest, SharedMemoryLeftReadOnlyByAnEarlierOpenNoLongerBlocksSaves) {
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
    }
    // What a read-only open of a read-only book used to leave behind.
    m_dir.WriteFile("address.mdb-shm", "");
    // Stands in for the -shm file that a normal close left: empty, and not writable by anyone. The
    // open and the save below must both succeed in spite of it.
    fs::permissions(m_dir / "address.mdb-shm",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate()) << store.OpenError();
    AddInTransaction(store, "one");
    EXPECT_EQ(IDs(File()), OneTo(1));
}

TEST_F(CAddressesReliabilityTest, EverySaveThatReturnsHasReachedTheDisk) {
    const testing_support::SyncCountingVfs counting;
    CAddresses counted("");
    ASSERT_TRUE(counted.OpenOrCreate());
    struct Step {
        const char* title;
        std::function<void()> change;
    };
    // The steps depend on their order: the first two make rows 1 and 2, which the edit and the
    // delete then seek.
    const std::vector<Step> steps = {
        {"add", [&] { AddInTransaction(counted, "one"); }},
        {"add without a transaction",
         [&] {
             counted.NewRecord();
             // No ID is set, so the store assigns the next one, 2.
             counted.SetName("two");
             counted.SaveRecord();
         }},
        {"edit",
         [&] {
             ASSERT_TRUE(counted.SeekID(1));
             counted.EditRecord();
             counted.SetName("uno");
             counted.SaveRecord();
         }},
        {"delete",
         [&] {
             ASSERT_TRUE(counted.SeekID(2));
             counted.DeleteRecord();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title);
        const int before = counting.Syncs("-wal");
        step.change();
        // Asks for more syncs than before, not for an exact number, since what matters is that the
        // change did not return unflushed.
        EXPECT_GT(counting.Syncs("-wal"), before) << "the change returned before it was flushed";
    }
}

TEST_F(CAddressesReliabilityTest, AFlushWindowGroupsFlushesAndFlushesTheRestWhenItCloses) {
    const testing_support::SyncCountingVfs counting;
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    constexpr int kCommits = 40;
    const int start = counting.Syncs("-wal");
    int inside = 0;
    {
        const CFlushWindow window(store);
        for (int i = 0; i < kCommits; ++i) AddInTransaction(store, std::to_string(i));
        // Read while the window is still open, so the flush made on closing is not counted in it.
        inside = counting.Syncs("-wal") - start;
    }
    const int closed = counting.Syncs("-wal");
    // Grouped: far fewer flushes than commits (one per 100 ms at most; usually none until the
    // window closes, which flushes them all at once).
    EXPECT_LT(inside, kCommits / 2);
    EXPECT_GE(closed - start, 1);
    // With no flush while the window was open, closing it must bring exactly one for all 40
    // commits. With some inside, the total depends on timing and just the lower bound above holds.
    if (inside == 0) {
        EXPECT_EQ(closed - start, 1) << "the window's commits were not flushed when it closed";
    }
    EXPECT_EQ(IDs(File()), OneTo(kCommits));
    // Afterwards every commit flushes again.
    AddInTransaction(store, "after");
    EXPECT_GT(counting.Syncs("-wal"), closed);
}

TEST_F(CAddressesReliabilityTest, AFlushWindowThatClosesInsideATransactionStillEndsInFlushes) {
    const testing_support::SyncCountingVfs counting;
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    // The optional lets the transaction begin inside the window's block and still be alive after
    // it.
    std::optional<CWriteTransaction> straddling;
    {
        const CFlushWindow window(store);
        straddling.emplace(store);
        store.NewRecord();
        store.SetName("straddling");
        store.SaveRecord();
    }
    // Counted after the window has closed, so the growth below can come from the commit alone.
    int before = counting.Syncs("-wal");
    straddling->Commit();
    EXPECT_GT(counting.Syncs("-wal"), before) << "a commit after the window was not flushed";
    before = counting.Syncs("-wal");
    AddInTransaction(store, "after");
    EXPECT_GT(counting.Syncs("-wal"), before) << "saves after the window are no longer flushed";
    EXPECT_EQ(IDs(File()), OneTo(2));
}

TEST_F(CAddressesReliabilityTest, UnusableFilesAreReportedAsTheyAreAndLeftAlone) {
    struct Case {
        const char* title;
        std::function<void()> make;
        const char* error;
    };
    // The link points into a folder that does not exist. "SQLite format 3" is 15 bytes, one short
    // of the 16-byte signature, which ends in a zero byte.
    const std::vector<Case> cases = {
        {"dangling link", [&] { fs::create_symlink(m_dir / "gone" / "book.mdb", File()); },
         "unable to open database file (No such file or directory)"},
        {"folder", [&] { fs::create_directory(File()); },
         "unable to open database file (Is a directory)"},
        {"short header", [&] { m_dir.WriteFile("address.mdb", "SQLite format 3"); },
         "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Clears whatever the previous row made, be it a file, a folder or a link; a link is
        // removed itself and not followed.
        fs::remove_all(File());
        c.make();
        CAddresses store("");
        EXPECT_FALSE(store.OpenOrCreate());
        EXPECT_EQ(store.OpenError(), c.error);
        // Opening through the dangling link must not create the folder it points into.
        EXPECT_FALSE(fs::exists(m_dir / "gone"));
        EXPECT_TRUE(m_boxes.shown.empty());
    }
}

}  // namespace
