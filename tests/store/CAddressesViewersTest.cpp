// Users who may only read a book: they see every commit of its owner while the owner writes,
// and leave the book and everything beside it as it was.
#include "store/CAddresses.h"

#include "store/CReadOnlyBookException.h"
#include "store/CWriteTransaction.h"
#include "support/BookFiller.h"
#include "support/TempDir.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

constexpr uid_t kOtherUser = 65534;  // nobody

// The IDs a fill hands over, in the order they come.
class IDList final : public AddressList {
  public:
    int AddString(const std::string&) override {
        ids.push_back(0);
        return static_cast<int>(ids.size()) - 1;
    }
    void SetItemData(int index, std::int32_t data) override {
        ids.at(static_cast<std::size_t>(index)) = data;
    }
    std::int32_t GetItemData(int index) const override {
        return ids.at(static_cast<std::size_t>(index));
    }
    void DeleteString(int index) override { ids.erase(ids.begin() + index); }
    void ResetContent() override { ids.clear(); }
    int GetCount() const override { return static_cast<int>(ids.size()); }
    void SetCurSel(int) override {}
    int GetCurSel() const override { return -1; }

    std::vector<std::int32_t> ids;
};

void Add(CAddresses& store, const std::string& name) {
    CWriteTransaction transaction(store);
    const std::int32_t id = store.GetNextFreeID();
    store.NewRecord();
    store.SetID(id);
    store.SetName(name);
    store.SaveRecord();
    transaction.Commit();
}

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
    bool dropped =
        ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0;
    CAddresses store(book.string());
    if (!dropped || !store.OpenOrCreate() || !store.IsReadOnly()) {
        std::fprintf(stderr, "viewer: %s\n", dropped ? store.OpenError().c_str() : "no setuid");
        result.errors = -1;
    }
    const char byte = 'r';
    if (::write(ready, &byte, 1) != 1) ::_exit(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (result.errors >= 0 && result.last < final &&
           std::chrono::steady_clock::now() < deadline) {
        IDList list;
        try {
            store.FillAddressList(list);
        } catch (const std::exception& error) {
            if (result.errors++ == 0) std::fprintf(stderr, "viewer: %s\n", error.what());
            continue;
        }
        ++result.reads;
        const int count = static_cast<int>(list.ids.size());
        bool whole = count >= result.last;
        for (int i = 0; whole && i < count; ++i)
            whole = list.ids[static_cast<std::size_t>(i)] == i + 1;
        if (!whole) {
            ++result.incomplete;
        } else {
            result.last = count;
        }
    }
    const bool sent = ::write(results, &result, sizeof result) == sizeof result;
    ::_exit(sent ? 0 : 2);
}

class CAddressesViewersTest : public testing::Test {
  protected:
    void SetUp() override {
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
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) RunViewer(Book(), ready[1], results[1], kRows + kAdded);
            viewers.push_back(child);
        }
        ::close(ready[1]);
        ::close(results[1]);
        for (int i = 0; i < kViewers; ++i) {
            char byte = 0;
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        }
        {
            CAddresses owner(Book().string());
            ASSERT_TRUE(owner.OpenOrCreate()) << owner.OpenError();
            ASSERT_FALSE(owner.IsReadOnly());
            for (int i = 0; i < kAdded; ++i) Add(owner, "Added " + std::to_string(i));
        }
        ReaderResult total;
        for (const pid_t viewer : viewers) {
            ReaderResult result;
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

}  // namespace
