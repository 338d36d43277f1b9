/*
 * Exercises CAddresses, a record cursor over a SQLite file, from creating the file through saving,
 * seeking, editing and deleting to its failures. A test writes through one store and judges the
 * outcome through another store or a raw SQLite connection, so the class does not vouch for
 * itself. Calls follow a fixed order: OpenOrCreate, then NewRecord or SeekID with EditRecord, then
 * setters, then SaveRecord. Failures are expected as a false return with OpenError or as a
 * CDatabaseException, and message boxes are recorded to show that the store raises none.
 */
#include "store/CAddresses.h"

#include "store/CDatabaseException.h"
#include "support/RecordingMessageBox.h"
#include "support/SortedAddressList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::CurrentDirectory;
using testing_support::RecordingMessageBox;
using testing_support::SortedAddressList;
using testing_support::TempDir;

// A second, plain connection to a database file, as another process would have it.
class RawDatabase {
  public:
    // Creates the file if there is none, which MakeDatabase relies on.
    explicit RawDatabase(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
        // Waits up to five seconds for a lock held by another connection before reporting the file
        // as busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDatabase() { sqlite3_close(m_db); }
    // A copy would close the same handle a second time.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // The text may hold several statements separated by semicolons; they run in order and stop at
    // the first that fails.
    void Execute(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        // SQLite allocates the message, so it must be released by SQLite; a null pointer is
        // accepted.
        sqlite3_free(error);
    }
    // The first column of every row, as text ("NULL" for a null).
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(m_db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            // Copied at once, because the pointer is valid only until the next step or the
            // finalize.
            values.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        return values;
    }

  private:
    sqlite3* m_db = nullptr;
};

// The fields not set here keep their defaults, so comparing a whole record with this one also
// checks that they are empty or false.
AddressRecord Row(std::int32_t id, const std::string& name = "") {
    AddressRecord record;
    record.ID = id;
    record.Name = name;
    return record;
}

// Makes a temporary folder the current directory, which is where a store with an empty name keeps
// address.mdb. m_dir must stay declared before m_current, whose initialiser uses its path.
class CAddressesTest : public testing::Test {
  protected:
    std::filesystem::path File() const { return m_dir / "address.mdb"; }

    // Adds a row as the pages do: next free ID, new row, setters, save.
    static std::int32_t Add(CAddresses& store, const std::string& name) {
        // Asked for before NewRecord, because this call moves the cursor to the last row. There is
        // no transaction around the two, which is enough for a single writer.
        const std::int32_t id = store.GetNextFreeID();
        store.NewRecord();
        store.SetName(name);
        store.SetID(id);
        store.SaveRecord();
        return id;
    }
    // For IDs the counting would not give, such as a negative one, INT_MAX or a duplicate.
    static void AddWithID(CAddresses& store, std::int32_t id, const std::string& name) {
        store.NewRecord();
        store.SetID(id);
        store.SetName(name);
        store.SaveRecord();
    }
    int RowCount() {
        // Opens a connection for this one query and closes it at the end of the statement, so it
        // sees what is committed and holds no lock afterwards.
        return std::stoi(RawDatabase(File()).Column("SELECT count(*) FROM Table1")[0]);
    }

    TempDir m_dir;
    CurrentDirectory m_current{m_dir.Path()};
    RecordingMessageBox m_boxes;
};

TEST_F(CAddressesTest, CreatesTheFileWithTable1AndPrimaryKey) {
    {
        CAddresses store("");
        // Constructing a store does not open it; OpenOrCreate does.
        EXPECT_FALSE(store.IsOpen());
        ASSERT_TRUE(store.OpenOrCreate());
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(store.GetNextFreeID(), 1);
        SortedAddressList list;
        EXPECT_TRUE(store.FillAddressList(list));
        EXPECT_EQ(list.GetCount(), 0);
    }
    EXPECT_TRUE(m_boxes.shown.empty());
    RawDatabase raw(File());
    // Sorted by cid, so the order of the columns is checked along with their names.
    EXPECT_EQ(raw.Column("SELECT name FROM pragma_table_info('Table1') ORDER BY cid"),
              (std::vector<std::string>{"ID", "Name", "Address", "Connect Type", "Dynamic",
                                        "Send Video", "Recv Video", "Send Audio", "Recv Audio",
                                        "Notes", "Picture", "Bandwidth"}));
    // One index in all, named PrimaryKey, with its unique flag at 1.
    EXPECT_EQ(raw.Column("SELECT name || ':' || \"unique\" FROM pragma_index_list('Table1')"),
              std::vector<std::string>{"PrimaryKey:1"});
    EXPECT_EQ(raw.Column("SELECT name || ':' || \"desc\" FROM pragma_index_xinfo('PrimaryKey') "
                         "WHERE key"),
              std::vector<std::string>{"ID:0"});
    EXPECT_EQ(raw.Column("SELECT count(*) FROM Table1"), std::vector<std::string>{"0"});
}

TEST_F(CAddressesTest, WholeRecordSurvivesSavingAndReopening) {
    AddressRecord expected;
    expected.ID = 7;
    // Quotes, a semicolon and a letter outside ASCII: the name comes back intact only if it is not
    // taken for SQL text and keeps its encoding.
    expected.Name = "Zoë O'Brien\"; DROP TABLE Table1; --";
    expected.Address = "zoe@ils.example";
    expected.ConnectType = "TCP/IP";
    expected.SendVideo = true;
    expected.RecvAudio = true;
    // Far longer than the 50 and 255 characters allowed to the other texts.
    expected.Notes = std::string(5000, 'n');
    expected.Picture = "/pictures/zoe.bmp";
    expected.Bandwidth = "28.8";
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        store.NewRecord();
        store.SetID(expected.ID);
        store.SetName(expected.Name);
        store.SetAddress(expected.Address);
        store.SetConnectType(expected.ConnectType);
        store.SetSendVideo(true);
        store.SetRecvVideo(false);
        store.SetSendAudio(false);
        store.SetRecvAudio(true);
        store.SetNotes(expected.Notes);
        store.SetPicture(expected.Picture);
        store.SetBandwidth(expected.Bandwidth);
        // Before the save, the record under construction can already be read back.
        EXPECT_EQ(store.GetRecord(), expected);
        EXPECT_TRUE(store.SaveRecord());
        // After the save the new row is the current one, with no seek needed.
        EXPECT_EQ(store.GetRecord(), expected);
    }
    // The first store is gone, so what is read from here on has come from the file.
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    ASSERT_TRUE(store.SeekID(7));
    EXPECT_EQ(store.GetRecord(), expected);
    EXPECT_EQ(store.GetName(), expected.Name);
    EXPECT_EQ(store.GetAddress(), expected.Address);
    EXPECT_EQ(store.GetConnectType(), expected.ConnectType);
    EXPECT_EQ(store.GetNotes(), expected.Notes);
    EXPECT_EQ(store.GetPicture(), expected.Picture);
    EXPECT_EQ(store.GetID(), 7);
}

TEST_F(CAddressesTest, TextsAreStoredAsUtf8EmptyOnesAsNullAndNullReadsEmpty) {
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        AddWithID(store, 1, "");
    }
    RawDatabase raw(File());
    // quote() turns a null into the word NULL; joining a bare null with || would make the whole
    // result null. Six texts and five flags give six times NULL followed by 00000.
    EXPECT_EQ(raw.Column("SELECT quote(Name) || quote(Address) || quote(\"Connect Type\") || "
                         "quote(Notes) || quote(Picture) || quote(Bandwidth) || \"Dynamic\" || "
                         "\"Send Video\" || \"Recv Video\" || \"Send Audio\" || \"Recv Audio\" "
                         "FROM Table1"),
              std::vector<std::string>{"NULLNULLNULLNULLNULLNULL00000"});
    // A row with nothing but an ID, as another program might leave it; the store must read it as
    // empty texts and false flags.
    raw.Execute("INSERT INTO Table1 (ID) VALUES (2)");

    // Text that is not UTF-8 is taken as Windows-1252, so the file only ever holds UTF-8.
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        AddWithID(store, 3, "caf\xE9");
    }
    // The single byte E9 is not valid UTF-8 here. Read as Windows-1252 it is é, which UTF-8 writes
    // as C3 A9.
    EXPECT_EQ(raw.Column("SELECT Name FROM Table1 WHERE ID = 3"),
              std::vector<std::string>{"caf\xC3\xA9"});
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    ASSERT_TRUE(store.SeekID(2));
    EXPECT_EQ(store.GetRecord(), Row(2));
}

TEST_F(CAddressesTest, NextFreeIDIsOneAboveTheHighestAndStoreAssignedIDsToo) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    EXPECT_EQ(store.GetNextFreeID(), 1);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(Add(store, "n" + std::to_string(i)), i);
    ASSERT_TRUE(store.SeekID(3));
    store.DeleteRecord();
    // Deleting row 3 leaves a gap that is not reused: the highest ID is still 7, so the answer is
    // 8.
    EXPECT_EQ(store.GetNextFreeID(), 8);
    EXPECT_EQ(store.GetID(), 7) << "the last row becomes current";
    ASSERT_TRUE(store.SeekID(7));
    store.DeleteRecord();
    // Deleting the highest row does give its number back, since the count starts from the rows
    // present.
    EXPECT_EQ(store.GetNextFreeID(), 7);

    // A row saved without an ID gets one above every ID present, and becomes current.
    AddWithID(store, 40, "forty");
    store.NewRecord();
    store.SetName("assigned");
    store.SaveRecord();
    // The highest ID present is 40, so the row receives 41.
    EXPECT_EQ(store.GetID(), 41);
    ASSERT_TRUE(store.SeekID(41));
    EXPECT_EQ(store.GetName(), "assigned");

    // Negative IDs are IDs like any other.
    AddWithID(store, -5, "negative");
    ASSERT_TRUE(store.SeekID(-5));
    // The row with ID -5 was saved last, yet the answer follows the highest ID, 41, and not the
    // latest one.
    EXPECT_EQ(store.GetNextFreeID(), 42);
}

TEST_F(CAddressesTest, IDsAtTheEndOfTheRangeFailInsteadOfWrapping) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    // One more than this does not fit in 32 signed bits.
    AddWithID(store, INT_MAX, "last");
    EXPECT_THROW(store.GetNextFreeID(), CDatabaseException);
    // No ID is set, so the store has to assign one. This path must refuse just as GetNextFreeID
    // does.
    store.NewRecord();
    store.SetName("no room");
    EXPECT_THROW(store.SaveRecord(), CDatabaseException);
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(CAddressesTest, TextSizesAreEnforcedByTheDatabaseCountingCharacters) {
    using Setter = std::function<void(CAddresses&, const std::string&)>;
    // One text of a given length for one column. A row that is refused also names the message
    // expected from the exception.
    struct Case {
        const char* title;
        Setter set;
        std::size_t characters;
        const char* character;
        bool accepted;
        // What the user reads of a refusal: the book's rule, under the book's caption.
        const char* refusal = nullptr;
    };
    // A std::function made from a member function pointer takes the object as its first argument,
    // so one table can serve all six setters.
    const Setter name = &CAddresses::SetName, address = &CAddresses::SetAddress,
                 connect = &CAddresses::SetConnectType, picture = &CAddresses::SetPicture,
                 notes = &CAddresses::SetNotes, bandwidth = &CAddresses::SetBandwidth;
    // 50 two-byte characters take 100 bytes and are accepted while 51 are refused, so the limit
    // counts characters and not bytes.
    const std::vector<Case> cases = {
        {"Name 50", name, 50, "a", true},
        {"Name 51", name, 51, "a", false, "Name holds 1 to 50 characters."},
        {"Name 50 two-byte characters", name, 50, "\xC3\xA4", true},
        {"Name 51 two-byte characters", name, 51, "\xC3\xA4", false,
         "Name holds 1 to 50 characters."},
        {"Address 51", address, 51, "a", false, "Address holds 1 to 50 characters."},
        {"Connect Type 51", connect, 51, "a", false, "Connect Type holds 1 to 50 characters."},
        {"Picture 255", picture, 255, "p", true},
        {"Picture 256", picture, 256, "p", false, "Picture holds 1 to 255 characters."},
        {"Bandwidth 51", bandwidth, 51, "b", false, "Bandwidth holds 1 to 50 characters."},
        {"Notes 100000", notes, 100000, "n", true},
    };
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    AddWithID(store, 1, "original");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::string text;
        for (std::size_t i = 0; i < c.characters; ++i) text += c.character;
        const int rowsBefore = RowCount();

        // A new row.
        const std::int32_t id = store.GetNextFreeID();
        store.NewRecord();
        store.SetID(id);
        c.set(store, text);
        if (c.accepted) {
            EXPECT_NO_THROW(store.SaveRecord());
            EXPECT_EQ(RowCount(), rowsBefore + 1);
            // The rest of the loop is about refusals. Accepted rows stay in the table, which is
            // why the count is taken afresh for each case.
            continue;
        }
        try {
            store.SaveRecord();
            ADD_FAILURE() << "saved";
        } catch (const CDatabaseException& error) {
            EXPECT_STREQ(error.what(), c.refusal);
            // The caption belongs to a second base of the exception, so reaching it takes a cast.
            const auto* boxed = dynamic_cast<const platform::BoxedError*>(&error);
            ASSERT_NE(boxed, nullptr);
            EXPECT_EQ(boxed->Caption(), "Mirabold Talvex Address Book");
        }
        EXPECT_EQ(RowCount(), rowsBefore);
        // The refused row must not be found under the ID it asked for.
        EXPECT_FALSE(store.SeekID(id));

        // An edited row keeps what it held.
        ASSERT_TRUE(store.SeekID(1));
        store.EditRecord();
        c.set(store, text);
        EXPECT_THROW(store.SaveRecord(), CDatabaseException);
        // Sought again to drop the failed edit and read what the file holds.
        ASSERT_TRUE(store.SeekID(1));
        EXPECT_EQ(store.GetRecord(), Row(1, "original"));
    }
}

TEST_F(CAddressesTest, FillListsEveryRowSortedByTextAndLeavesNoCurrentRow) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    AddWithID(store, 1, "Zoe");
    AddWithID(store, 2, "adam");
    // A row without a name must appear in the list as well, as an empty text.
    AddWithID(store, 3, "");
    SortedAddressList list;
    // An item already in the list stays, so filling adds to the list without clearing it first.
    list.AddString("kept");
    EXPECT_TRUE(store.FillAddressList(list));
    ASSERT_EQ(list.GetCount(), 4);
    // The order ignores case: "", adam, kept, Zoe. By byte value Zoe would come before adam. Each
    // item's data is the ID of its row, which links a list entry to its record.
    EXPECT_EQ(list.items[0].text, "");
    EXPECT_EQ(list.items[0].data, 3);
    EXPECT_EQ(list.items[1].text, "adam");
    EXPECT_EQ(list.items[1].data, 2);
    EXPECT_EQ(list.items[2].text, "kept");
    EXPECT_EQ(list.items[3].text, "Zoe");
    EXPECT_EQ(list.items[3].data, 1);
    // Filling has walked through the table, and no row counts as current afterwards.
    EXPECT_THROW(store.GetName(), CDatabaseException);

    EXPECT_TRUE(store.ClearAddressList(list));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(CAddressesTest, CursorRaisesInsteadOfAnsweringStaleData) {
    struct Case {
        const char* title;
        std::function<void(CAddresses&)> steps;
    };
    // The steps leave the reader without a current row by different routes; the same six calls
    // must then throw after each.
    const std::vector<Case> cases = {
        {"read before positioning", [](CAddresses&) {}},
        {"read after a failed seek", [](CAddresses& s) { EXPECT_FALSE(s.SeekID(99)); }},
        {"read after delete",
         [](CAddresses& s) {
             ASSERT_TRUE(s.SeekID(1));
             s.DeleteRecord();
         }},
        {"read after fill",
         [](CAddresses& s) {
             ASSERT_TRUE(s.SeekID(2));
             SortedAddressList list;
             s.FillAddressList(list);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove(File());
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        AddWithID(store, 1, "one");
        AddWithID(store, 2, "two");
        // A second store is needed because saving made a row current in the first one, which would
        // spoil the case with no positioning.
        CAddresses reader("");
        ASSERT_TRUE(reader.OpenOrCreate());
        c.steps(reader);
        EXPECT_THROW(reader.GetName(), CDatabaseException);
        EXPECT_THROW(reader.GetID(), CDatabaseException);
        EXPECT_THROW(reader.GetRecord(), CDatabaseException);
        EXPECT_THROW(reader.EditRecord(), CDatabaseException);
        EXPECT_THROW(reader.DeleteRecord(), CDatabaseException);
        EXPECT_THROW(reader.SaveRecord(), CDatabaseException);
    }
}

TEST_F(CAddressesTest, EditWritesTheCurrentRowAndKeepsItCurrent) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    AddWithID(store, 1, "one");
    AddWithID(store, 2, "two");
    ASSERT_TRUE(store.SeekID(1));
    store.EditRecord();
    store.SetName("uno");
    store.SetAddress("10.0.0.1");
    // Setters change the record in memory, so the new value is visible before it is saved.
    EXPECT_EQ(store.GetName(), "uno");
    store.SaveRecord();
    EXPECT_EQ(store.GetName(), "uno");
    EXPECT_EQ(store.GetID(), 1);
    // Seeking reloads the row, so the address below comes from the file and not from the edit.
    ASSERT_TRUE(store.SeekID(1));
    EXPECT_EQ(store.GetAddress(), "10.0.0.1");
    ASSERT_TRUE(store.SeekID(2));
    EXPECT_EQ(store.GetName(), "two");

    // A duplicate ID is refused and nothing changes.
    AddWithID(store, 3, "three");
    store.NewRecord();
    store.SetID(3);
    store.SetName("again");
    EXPECT_THROW(store.SaveRecord(), CDatabaseException);
    ASSERT_TRUE(store.SeekID(3));
    // The row first saved under ID 3 has not been overwritten by the refused one.
    EXPECT_EQ(store.GetName(), "three");

    // A row deleted by another user since it was sought cannot be saved.
    CAddresses other("");
    ASSERT_TRUE(other.OpenOrCreate());
    // This store must stand on row 2 before the other one deletes it; its cursor then holds a row
    // that no longer exists.
    ASSERT_TRUE(other.SeekID(2));
    ASSERT_TRUE(store.SeekID(2));
    store.DeleteRecord();
    other.EditRecord();
    other.SetName("gone");
    // An update that matches no row is no error to SQLite, so the store itself has to notice it
    // and throw.
    EXPECT_THROW(other.SaveRecord(), CDatabaseException);
    // The failed save must not have put the deleted row back.
    EXPECT_FALSE(store.SeekID(2));
}

// One kind of unusable file: how to make it at a given path, and what OpenError must contain
// afterwards.
struct BadFile {
    const char* title;
    std::function<void(const std::filesystem::path&)> make;
    const char* message;  // the engine's words, or empty when any message will do
};

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The connection closes on return, so the file is complete before the test takes its copy.
void MakeDatabase(const std::filesystem::path& file, const std::string& sql) {
    RawDatabase raw(file);
    raw.Execute(sql);
}

TEST_F(CAddressesTest, FileThatIsNoAddressBookIsReportedAndLeftAsItWas) {
    const std::vector<BadFile> cases = {
        {"text file", [](const auto& f) { WriteBytes(f, "Name,Address\nZoe,zoe@example\n"); },
         "file is not a database"},
        {"empty file", [](const auto& f) { WriteBytes(f, ""); }, "file is not a database"},
        {"binary garbage", [](const auto& f) { WriteBytes(f, std::string(8192, '\xA5')); },
         "file is not a database"},
        {"no Table1", [](const auto& f) { MakeDatabase(f, "CREATE TABLE Other (x INTEGER)"); },
         "no such table: Table1"},
        {"Table1 without the columns",
         [](const auto& f) { MakeDatabase(f, "CREATE TABLE Table1 (ID INTEGER, Name TEXT)"); },
         "no such column"},
        {"truncated",
         [](const auto& f) {
             {
                 // The block closes this store before the file is cut. 2000 notes of 200
                 // characters make at least 400,000 bytes, so cutting the file in half takes away
                 // pages that the database still refers to.
                 CAddresses store(f.string());
                 EXPECT_TRUE(store.OpenOrCreate());
                 for (int i = 1; i <= 2000; ++i) {
                     store.NewRecord();
                     store.SetNotes(std::string(200, 'x'));
                     store.SaveRecord();
                 }
             }
             std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove(File());
        c.make(File());
        // Taken after the file is made and before the store sees it, so a difference later can
        // only come from the failed open.
        const std::string before = m_dir.ReadFile("address.mdb");
        m_boxes.shown.clear();

        CAddresses store("");
        EXPECT_FALSE(store.OpenOrCreate());
        EXPECT_FALSE(store.IsOpen());
        // The data layer shows nothing; its caller shows the reason.
        EXPECT_TRUE(m_boxes.shown.empty());
        EXPECT_FALSE(store.OpenError().empty());
        EXPECT_NE(store.OpenError().find(c.message), std::string::npos) << store.OpenError();
        EXPECT_TRUE(m_dir.ReadFile("address.mdb") == before) << "the file was changed";
        // After a failed open the object still exists but answers by throwing.
        EXPECT_THROW(store.GetNextFreeID(), CDatabaseException);
    }
}

TEST_F(CAddressesTest, ReadOnlyDefaultFileIsReportedThenOpened) {
    {
        CAddresses store("");
        ASSERT_TRUE(store.OpenOrCreate());
        EXPECT_FALSE(store.DefaultFileWasReadOnly());
        AddWithID(store, 1, "one");
    }
    // The first store is closed by now; the permission is tested when the next one opens.
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    // Two separate facts: this one is about the default file as it was found, the next about how
    // the open store may be used.
    EXPECT_TRUE(store.DefaultFileWasReadOnly());
    EXPECT_TRUE(store.IsReadOnly());
    EXPECT_TRUE(m_boxes.shown.empty());
    ASSERT_TRUE(store.SeekID(1));
    EXPECT_EQ(store.GetName(), "one");

    // A read-only file that is no database is reported as read-only and then as no database.
    std::filesystem::remove(File());
    m_dir.WriteFile("address.mdb", "plain text");
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
    CAddresses text("");
    EXPECT_FALSE(text.OpenOrCreate());
    // The read-only finding is still reported when the open itself fails, so a caller can show
    // both reasons.
    EXPECT_TRUE(text.DefaultFileWasReadOnly());
    EXPECT_EQ(text.OpenError(), "file is not a database");
}

TEST_F(CAddressesTest, NamedFileIsUsedAsItStandsWithoutTheReadOnlyTest) {
    // A full path, while the second store below uses the bare name. Both lead to the same file,
    // because the current directory is the temporary folder.
    const auto named = m_dir / "book";
    {
        CAddresses store(named.string());
        ASSERT_TRUE(store.OpenOrCreate());
        AddWithID(store, 1, "one");
    }
    EXPECT_TRUE(std::filesystem::exists(named));
    // Giving a name must not also create the default book.
    EXPECT_FALSE(std::filesystem::exists(File()));
    std::filesystem::permissions(named, std::filesystem::perms::owner_read);
    CAddresses store("book");
    // The result is ignored on purpose: the check below is about the flag, which must stay false
    // for a named file even when that file is read-only.
    store.OpenOrCreate();
    EXPECT_FALSE(store.DefaultFileWasReadOnly());
}

TEST_F(CAddressesTest, FailureToCreateReachesTheCaller) {
    // The parent folder does not exist, so the file cannot be created. Unlike an unusable file
    // that is already there, which gives a false return, this throws.
    CAddresses store((m_dir / "missing" / "address.mdb").string());
    EXPECT_THROW(store.OpenOrCreate(), CDatabaseException);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
}

TEST_F(CAddressesTest, FileLockedByAnotherConnectionIsReportedAndLeftAlone) {
    struct Case {
        const char* title;
        const char* lock;
    };
    // The holder takes the exclusive lock in two ways, and each leaves a transaction with an
    // inserted row open, so the store meets a writer at work.
    const std::vector<Case> cases = {
        {"rollback journal, exclusive transaction",
         "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; INSERT INTO Table1 (ID) VALUES (9);"},
        {"exclusive locking mode",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO Table1 (ID) VALUES (9);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove(File());
        {
            // This store must be closed before the lock is taken, because SQLite leaves the
            // write-ahead log mode only when no other connection is open.
            CAddresses store("");
            ASSERT_TRUE(store.OpenOrCreate());
            AddWithID(store, 1, "one");
        }
        RawDatabase holder(File());
        holder.Execute(c.lock);
        // Copied after the holder has changed the file, so its own writes do not count as changes
        // made by the store.
        const std::string before = m_dir.ReadFile("address.mdb");
        m_boxes.shown.clear();
        CAddresses store("");
        EXPECT_FALSE(store.OpenOrCreate());
        EXPECT_EQ(store.OpenError(), "database is locked");
        EXPECT_TRUE(m_dir.ReadFile("address.mdb") == before) << "the file was changed";
        holder.Execute("ROLLBACK");
    }
}

TEST_F(CAddressesTest, BusyWriterFailsWithTheEnginesMessageAndLosesNothing) {
    CAddresses store("");
    ASSERT_TRUE(store.OpenOrCreate());
    AddWithID(store, 1, "one");
    RawDatabase other(File());
    // BEGIN IMMEDIATE takes the write lock at once, and with no COMMIT yet, row 50 is invisible to
    // other connections.
    other.Execute("BEGIN IMMEDIATE; INSERT INTO Table1 (ID, Name) VALUES (50, 'other');");

    store.NewRecord();
    store.SetID(2);
    store.SetName("two");
    try {
        store.SaveRecord();
        ADD_FAILURE() << "saved while another writer held the file";
    } catch (const CDatabaseException& error) {
        // The engine's own wording, unlike the size rules, which are reported in the book's words.
        EXPECT_EQ(std::string(error.what()), "database is locked");
    }
    // Readers go on while the other writer works.
    ASSERT_TRUE(store.SeekID(1));
    EXPECT_EQ(store.GetName(), "one");

    other.Execute("COMMIT");
    // The record is built again from the start after the failed save, and the same ID is still
    // free.
    store.NewRecord();
    store.SetID(2);
    store.SetName("two");
    store.SaveRecord();
    ASSERT_TRUE(store.SeekID(50));
    EXPECT_EQ(store.GetName(), "other");
    // Ordered by ID, these are rows 1, 2 and 50: the retried save and the other writer's row are
    // both there, and the failed attempt left no extra row.
    EXPECT_EQ(RawDatabase(File()).Column("SELECT Name FROM Table1 ORDER BY ID"),
              (std::vector<std::string>{"one", "two", "other"}));
}

}  // namespace
