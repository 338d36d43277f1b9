// The list order the book keeps beside Table1: a fill that takes it gives exactly the order a
// sort of the ID-ordered rows gives, however the book was written (by the store, by another
// program behind its back, in another locale), and for a reader who may not write.
#include "platform/text/Collation.h"
#include "store/CAddresses.h"
#include "store/SameEntry.h"
#include "support/OrderTakingList.h"
#include "support/RecordingMessageBox.h"
#include "support/SortedAddressList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing_support::OrderTakingList;
using testing_support::RecordingMessageBox;
using testing_support::SortedAddressList;
using testing_support::TempDir;

using Items = OrderTakingList::Items;

// A plain connection, as another program has it.
class OtherProgram {
  public:
    explicit OtherProgram(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~OtherProgram() { sqlite3_close(m_db); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void Execute(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        sqlite3_free(error);
    }
    int Count(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
        const int count =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    }

  private:
    sqlite3* m_db = nullptr;
};

// The list as the store's ID-ordered fill and a sorted list give it: the order to keep.
Items Expected(CAddresses& store) {
    SortedAddressList list;
    store.FillAddressList(list);
    Items items;
    for (const auto& item : list.items) items.emplace_back(item.text, item.data);
    return items;
}

struct Fill {
    Items shown;
    bool inOrder = false;
};

Fill FillOf(CAddresses& store) {
    OrderTakingList list;
    store.FillAddressList(list);
    return {list.Shown(), list.inOrder};
}

void Add(CAddresses& store, const std::string& name) {
    const std::int32_t id = store.GetNextFreeID();
    store.NewRecord();
    store.SetID(id);
    store.SetName(name);
    store.SaveRecord();
}

// Runs `work` on a thread whose collation is that of `locale`, as a user of that locale has it.
template <typename Work>
void InLocale(const char* locale, Work work) {
    const char* previous = std::getenv("LC_ALL");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("LC_ALL", locale, 1);
    std::thread(work).join();
    if (previous != nullptr)
        ::setenv("LC_ALL", saved.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

const std::vector<std::string> kNames = {
    "Zander", "\xC3\x96sten", "olsson",  "Olsson",       "\xC3\x89mile", "emile", "Emile", "",
    "b",      "  spaced",     "O'Brien", "\xE7\x8E\x8B", "zoe",          "Zoe"};

class CListOrderTest : public testing::Test {
  protected:
    std::filesystem::path File() const { return m_dir / "address.mdb"; }
    int Changes() {
        return OtherProgram(File()).Count("SELECT count(*) FROM \"List Order Changes\"");
    }
    void MakeBook(CAddresses& store) {
        ASSERT_TRUE(store.OpenOrCreate());
        for (const std::string& name : kNames) Add(store, name);
    }

    TempDir m_dir;
    RecordingMessageBox m_boxes;
};

TEST_F(CListOrderTest, TheStoresOwnChangesKeepTheOrderInTheirTransaction) {
    CAddresses store(File().string());
    MakeBook(store);
    // The first fill makes the order; from then on each save and delete keeps it.
    Fill first = FillOf(store);
    EXPECT_TRUE(first.inOrder);
    EXPECT_EQ(first.shown, Expected(store));
    Add(store, "Adam");
    ASSERT_TRUE(store.SeekID(2));
    store.EditRecord();
    store.SetName("Aaron");
    store.SaveRecord();
    ASSERT_TRUE(store.SeekID(3));
    store.EditRecord();
    store.SetID(40);
    store.SaveRecord();
    ASSERT_TRUE(store.SeekID(1));
    store.DeleteRecord();
    EXPECT_EQ(Changes(), 0);
    const Fill after = FillOf(store);
    EXPECT_TRUE(after.inOrder);
    EXPECT_EQ(after.shown, Expected(store));
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(CListOrderTest, ABookAnotherProgramChangedOpensInTheRightOrder) {
    // Each case is what another program does to Table1 behind the store's back.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"adds rows", "INSERT INTO Table1 (ID, Name) VALUES (100, 'aardvark'), (101, 'Zz')"},
        {"renames rows", "UPDATE Table1 SET Name = 'Aa' WHERE ID IN (1, 5)"},
        {"removes rows", "DELETE FROM Table1 WHERE ID IN (2, 3, 4)"},
        {"renumbers a row", "UPDATE Table1 SET ID = 500 WHERE ID = 6"},
        {"adds more rows than are made one by one",
         "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
         "INSERT INTO Table1 (ID, Name) SELECT i, 'Name ' || (i * 7919 % 5003) FROM n"},
        {"drops a trigger, then adds a row",
         "DROP TRIGGER \"List Order Insert\"; INSERT INTO Table1 (ID, Name) VALUES (900, 'A')"},
        {"rewrites the book with its own Table1",
         "DROP TABLE Table1; CREATE TABLE Table1 (ID INTEGER PRIMARY KEY, Name TEXT, Address "
         "TEXT, \"Connect Type\" TEXT, Dynamic INTEGER, \"Send Video\" INTEGER, \"Recv Video\" "
         "INTEGER, \"Send Audio\" INTEGER, \"Recv Audio\" INTEGER, Notes TEXT, Picture TEXT, "
         "Bandwidth TEXT); INSERT INTO Table1 (ID, Name) VALUES (1, 'b'), (2, 'A'), (3, 'a')"},
        {"rewrites the book with a Table1 whose IDs may repeat",
         "DROP TABLE Table1; CREATE TABLE Table1 (ID INTEGER, Name TEXT, Address TEXT, \"Connect "
         "Type\" TEXT, Dynamic INTEGER, \"Send Video\" INTEGER, \"Recv Video\" INTEGER, \"Send "
         "Audio\" INTEGER, \"Recv Audio\" INTEGER, Notes TEXT, Picture TEXT, Bandwidth TEXT); "
         "INSERT INTO Table1 (ID, Name) VALUES (1, 'b'), (1, 'a'), (2, 'A'), (2, 'a')"},
    };
    for (const auto& [what, sql] : cases) {
        SCOPED_TRACE(what);
        std::filesystem::remove(File());
        {
            CAddresses store(File().string());
            MakeBook(store);
            FillOf(store);
        }
        OtherProgram(File()).Execute(sql);
        CAddresses store(File().string());
        ASSERT_TRUE(store.OpenOrCreate());
        const Fill fill = FillOf(store);
        // No order is kept for rows that may share an ID: they are sorted in memory.
        EXPECT_EQ(fill.inOrder, std::string(what).find("repeat") == std::string::npos);
        EXPECT_EQ(fill.shown, Expected(store));
        EXPECT_EQ(Changes(), 0);
        // And it stays right for the store's own next change.
        Add(store, "Abe");
        EXPECT_EQ(FillOf(store).shown, Expected(store));
    }
}

// The rows of a name, as a look at every row with SameName finds them, in ID order.
std::vector<std::int32_t> NamedByScan(CAddresses& store, const std::string& name) {
    std::vector<std::int32_t> ids;
    for (const auto& [text, id] : Expected(store)) {
        if (SameName(text, name)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(CListOrderTest, TheRowsOfANameAreFoundAsAScanFindsThem) {
    CAddresses store(File().string());
    MakeBook(store);
    const std::vector<std::string> asked = {"EMILE", "\xC3\x89MILE", "olsson", "zoe",
                                            "",      "  spaced",     "nobody", "\xE7\x8E\x8B"};
    const auto same = [&] {
        for (const std::string& name : asked)
            EXPECT_EQ(store.IDsNamed(name), NamedByScan(store, name)) << name;
    };
    same();         // before any order is kept: every name is read
    FillOf(store);  // kept from now on: looked up by key
    same();
    Add(store, "Emile");
    same();
    // Rows another program changed are not in the kept order until the next fill.
    OtherProgram(File()).Execute(
        "INSERT INTO Table1 (ID, Name) VALUES (300, 'zoe'); DELETE FROM Table1 WHERE ID = 6");
    same();
    FillOf(store);
    same();
}

TEST_F(CListOrderTest, AReaderWhoMayNotWriteGetsTheRightOrder) {
    {
        CAddresses store(File().string());
        MakeBook(store);
        FillOf(store);
    }
    const auto readOnly = [this] {
        std::filesystem::permissions(
            File(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    };
    const auto writable = [this] {
        std::filesystem::permissions(
            File(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    readOnly();
    {
        // The order kept is used as it is.
        CAddresses reader(File().string());
        ASSERT_TRUE(reader.OpenOrCreate());
        ASSERT_TRUE(reader.IsReadOnly());
        const Fill fill = FillOf(reader);
        EXPECT_TRUE(fill.inOrder);
        EXPECT_EQ(fill.shown, Expected(reader));
    }
    writable();
    OtherProgram(File()).Execute("INSERT INTO Table1 (ID, Name) VALUES (70, 'aa')");
    readOnly();
    {
        // Changes it cannot bring into the order: the list sorts in memory.
        CAddresses reader(File().string());
        ASSERT_TRUE(reader.OpenOrCreate());
        const Fill fill = FillOf(reader);
        EXPECT_FALSE(fill.inOrder);
        EXPECT_EQ(fill.shown, Expected(reader));
        EXPECT_EQ(fill.shown.front().first, "");
        EXPECT_EQ(fill.shown[2].first, "aa");
    }
    writable();
}

TEST_F(CListOrderTest, ThePlaceOfAnAccentFollowsTheUsersLocale) {
    {
        CAddresses store(File().string());
        MakeBook(store);
        EXPECT_TRUE(FillOf(store).inOrder);
    }
    const auto position = [](const Items& items, const std::string& name) {
        return std::find_if(items.begin(), items.end(),
                            [&](const auto& item) { return item.first == name; }) -
               items.begin();
    };
    // Swedish puts Ö after Z; the writer there makes the order its own.
    InLocale("sv_SE.UTF-8", [&] {
        CAddresses store(File().string());
        ASSERT_TRUE(store.OpenOrCreate());
        const Fill fill = FillOf(store);
        EXPECT_TRUE(fill.inOrder);
        EXPECT_EQ(fill.shown, Expected(store));
        EXPECT_GT(position(fill.shown, "\xC3\x96sten"), position(fill.shown, "zoe"));
    });
    // Back in the root order, a reader who may not write sorts in memory; a writer makes the
    // order again.
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
    {
        CAddresses reader(File().string());
        ASSERT_TRUE(reader.OpenOrCreate());
        const Fill fill = FillOf(reader);
        EXPECT_FALSE(fill.inOrder);
        EXPECT_EQ(fill.shown, Expected(reader));
        EXPECT_LT(position(fill.shown, "\xC3\x96sten"), position(fill.shown, "Zander"));
    }
    std::filesystem::permissions(
        File(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        CAddresses store(File().string());
        ASSERT_TRUE(store.OpenOrCreate());
        EXPECT_TRUE(FillOf(store).inOrder);
        // A Swedish writer's save while the keys are not its own is noted, not keyed, and the
        // next fill here brings it in.
        InLocale("sv_SE.UTF-8", [&] {
            CAddresses swedish(File().string());
            ASSERT_TRUE(swedish.OpenOrCreate());
            Add(swedish, "\xC3\x85sa");
        });
        EXPECT_EQ(Changes(), 1);
        const Fill fill = FillOf(store);
        EXPECT_TRUE(fill.inOrder);
        EXPECT_EQ(fill.shown, Expected(store));
        EXPECT_EQ(Changes(), 0);
    }
}

}  // namespace
