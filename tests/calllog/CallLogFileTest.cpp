// CCallLogFile on real files written byte for byte: listing, lookups, marks, clearing, and the
// damaged or hostile files a host or a disk can leave behind.
#include "calllog/CCallLogFile.h"
#include "calllog/CallLogFormat.h"
#include "calllog/CallLogTime.h"
#include "calllog/MappedCallLog.h"

#include "CallLogWriter.h"
#include "support/FilePermissionsEnforced.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using calllog_generator::EncodeCallLog;
using calllog_generator::EncodeHeader;
using calllog_generator::EncodeRecord;
using calllog_generator::GeneratedRecord;
using testing_support::TempDir;

GeneratedRecord Record(std::int32_t id, std::string name, std::uint16_t deleted = 0) {
    GeneratedRecord record;
    record.id = id;
    record.name = std::move(name);
    record.address = "10.0.0." + std::to_string(id);
    record.deleted = deleted;
    // Fields this system never uses must survive a rewrite.
    record.reserved1 = "kept " + std::to_string(id);
    record.reserved2 = std::string(300, 'r');
    record.reserved3 = 0xBEEF;
    record.reserved4 = 0xCAFE0000u + static_cast<std::uint32_t>(id);
    return record;
}

// Records 1 to 5; record 3 is deleted.
std::string FiveWithThirdDeleted() {
    // The header counts the deleted record too, so it says 5 while four are listed.
    return EncodeCallLog(
        5, {Record(1, "Ann Smith"), Record(2, "Bob Jones"), Record(3, "Carol White", 1),
            Record(4, "Dave Brown"), Record(5, "Eve Taylor")});
}

// Keeps the order of the listing, so comparing the result checks the order as well as the ids.
std::vector<std::int32_t> Ids(const std::vector<CallLogRecord>& records) {
    std::vector<std::int32_t> ids;
    for (const auto& record : records) ids.push_back(record.RecordId);
    return ids;
}

// Each test has its own directory, where call.log does not exist until Write puts it there; a test
// that opens the log first starts from a missing file.
class CallLogFileTest : public ::testing::Test {
  protected:
    std::string Path() const { return (m_dir / "call.log").string(); }
    void Write(const std::string& bytes) { m_dir.WriteFile("call.log", bytes); }
    std::string Bytes() const { return m_dir.ReadFile("call.log"); }

    TempDir m_dir;
    // Its list of shown boxes lets a test check that a failure was reported once, or that nothing
    // was reported.
    testing_support::RecordingMessageBox m_boxes;
};

TEST_F(CallLogFileTest, MissingFileIsCreatedWithAnEmptyHeader) {
    CCallLogFile log;
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.GetCount(), 0);
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_TRUE(log.GetRecords().empty());
    EXPECT_FALSE(log.MarkDeleted(1));
    EXPECT_TRUE(log.Close());
    // The second Close has nothing open to close and says so.
    EXPECT_FALSE(log.Close());
    EXPECT_EQ(Bytes(), EncodeHeader(0));
    // The length is passed because the text begins with zero bytes; taken as a C string it would
    // be empty.
    EXPECT_EQ(Bytes(), std::string("\0\0\0\0\x99\x99\x99\x99", 8));
    EXPECT_TRUE(m_boxes.shown.empty());

    // Create leaves an existing file alone.
    Write(FiveWithThirdDeleted());
    EXPECT_FALSE(log.Create(Path()));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(Bytes(), FiveWithThirdDeleted());
}

TEST_F(CallLogFileTest, DeletedRecordIsPassedOver) {
    Write(FiveWithThirdDeleted());
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_EQ(log.GetCount(), 5);
    for (const std::int32_t id : {1, 2, 4, 5}) {
        CallLogRecord record;
        ASSERT_TRUE(log.GetRecord(id, record)) << id;
        EXPECT_EQ(record.RecordId, id);
        EXPECT_EQ(record.Address, "10.0.0." + std::to_string(id));
        EXPECT_EQ(record.Protocol, "TCP");
        EXPECT_EQ(record.Reserved1, "kept " + std::to_string(id));
        EXPECT_EQ(record.Reserved2, std::string(300, 'r'));
        EXPECT_EQ(record.Reserved4, 0xCAFE0000u + static_cast<std::uint32_t>(id));
        EXPECT_EQ(record.Deleted, 0);
    }
    CallLogRecord record;
    // Id 3 is there but deleted, and id 6 is above the count; a lookup answers false for both.
    EXPECT_FALSE(log.GetRecord(3, record));
    EXPECT_FALSE(log.GetRecord(6, record));
    const auto records = log.GetRecords();
    EXPECT_EQ(Ids(records), (std::vector<std::int32_t>{1, 2, 4, 5}));
    EXPECT_EQ(records[0].Name, "Ann Smith");
    EXPECT_EQ(records[3].Name, "Eve Taylor");

    // Closed, nothing is read, and the count of the last Open stays.
    log.Close();
    EXPECT_FALSE(log.GetRecord(1, record));
    EXPECT_FALSE(log.MarkDeleted(1));
    EXPECT_TRUE(log.GetRecords().empty());
    EXPECT_EQ(log.GetCount(), 5);
}

TEST_F(CallLogFileTest, MarkDeletedChangesTwoBytesOfOneRecord) {
    Write(FiveWithThirdDeleted());
    const std::string before = Bytes();
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    ASSERT_TRUE(log.MarkDeleted(4));
    log.Close();
    std::string expected = before;
    // The header takes 8 bytes, the three records before record 4 take 3 * 896 = 2688, and the
    // mark lies 888 bytes into its record: offset 3584.
    const std::size_t at = 8 + 3 * 896 + 888;
    // The mark is a 16-bit 1 with its low byte first.
    expected[at] = '\x01';
    expected[at + 1] = '\0';
    EXPECT_EQ(Bytes(), expected);

    // A record already deleted is rewritten unchanged, and a missing id changes nothing.
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_TRUE(log.MarkDeleted(3));
    EXPECT_FALSE(log.MarkDeleted(9));
    EXPECT_EQ(Ids(log.GetRecords()), (std::vector<std::int32_t>{1, 2, 5}));
    log.Close();
    EXPECT_EQ(Bytes(), expected);

    // Deleted is any value but 1 for a live record; marking it sets exactly 1.
    Write(EncodeCallLog(1, {Record(1, "Ann", 0x0201)}));
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_EQ(log.GetRecords().size(), 1u);
    ASSERT_TRUE(log.MarkDeleted(1));
    log.Close();
    EXPECT_EQ(Bytes().substr(8 + 888, 2), std::string("\x01\x00", 2));
}

TEST_F(CallLogFileTest, DeleteAllLeavesTheHeaderOnly) {
    Write(FiveWithThirdDeleted());
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    ASSERT_TRUE(log.DeleteAll());
    // Clearing does not close the log: the same object goes on with a count of 0.
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_TRUE(log.GetRecords().empty());
    log.Close();
    EXPECT_EQ(Bytes(), EncodeHeader(0));
}

// A host that holds call.log open while the page clears it goes on writing into the same file.
TEST_F(CallLogFileTest, DeleteAllCutsTheFileInPlace) {
    Write(FiveWithThirdDeleted());
    struct stat before {};
    ASSERT_EQ(::stat(Path().c_str(), &before), 0);
    // O_APPEND sends each write to the current end of the file. After the clearing that is offset
    // 8, so the record lands right behind the new header.
    const int host = ::open(Path().c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(host, 0);
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    ASSERT_TRUE(log.DeleteAll());
    log.Close();
    const std::string record = EncodeRecord(Record(1, "After"));
    ASSERT_EQ(::write(host, record.data(), record.size()), static_cast<ssize_t>(record.size()));
    ::close(host);
    struct stat after {};
    ASSERT_EQ(::stat(Path().c_str(), &after), 0);
    // The same inode shows that the file was cut and not replaced. After a replacement the host's
    // descriptor would still lead to the old file, and its record would be lost to the log.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Bytes(), EncodeHeader(0) + record);
}

TEST_F(CallLogFileTest, CreateNeverOpensWhatIsThere) {
    // A link at the path, its target missing: nothing is made at the target.
    std::filesystem::create_symlink(m_dir / "elsewhere.log", Path());
    CCallLogFile log;
    // Create must fail on the link itself; Open finds no file through it, tries to create one and
    // fails in turn.
    EXPECT_FALSE(log.Create(Path()));
    EXPECT_FALSE(log.Open(Path()));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "elsewhere.log"));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // This is the system's text for EEXIST. An exclusive creation counts a dangling link as
    // something present, whereas a check that follows links would find nothing there.
    EXPECT_NE(m_boxes.shown[0].text.find("File exists"), std::string::npos)
        << m_boxes.shown[0].text;
}

TEST_F(CallLogFileTest, SpecialFilesAreNeverOpened) {
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    const auto zero = (m_dir / "zero.log").string();
    std::filesystem::create_symlink("/dev/zero", zero);
    // Opening a FIFO can block until its other end is opened, /dev/zero never comes to an end, and
    // the third path is a directory. Each must be refused with one box that names the path.
    for (const std::string& path : {Path(), zero, m_dir.Path().string()}) {
        SCOPED_TRACE(path);
        // The recorder outlives the turns of the loop, so the box of the turn before has to go for
        // the count of one to hold.
        m_boxes.shown.clear();
        CCallLogFile log;
        EXPECT_FALSE(log.Open(path));
        EXPECT_TRUE(log.GetRecords().empty());
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_NE(m_boxes.shown[0].text.find(path + " (not a regular file)"), std::string::npos)
            << m_boxes.shown[0].text;
    }
    // The refusal must not have replaced the FIFO with a new log either.
    EXPECT_EQ(std::filesystem::status(Path()).type(), std::filesystem::file_type::fifo);
}

TEST_F(CallLogFileTest, AppendTakesTheNextIdAndKeepsTheCount) {
    // A record cut short by a writer that died is overwritten.
    Write(EncodeCallLog(2, {Record(1, "Ann"), Record(2, "Bob")}) + std::string(100, 'x'));
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    CallLogRecord call;
    call.Name = std::string(60, 'N');
    call.Address = "10.1.2.3";
    call.Protocol = "TCP/IP";
    call.Reserved1 = "2026-12-21 10:00:00";
    EXPECT_EQ(log.Append(call), 3);
    call.Name = "Straße";
    EXPECT_EQ(log.Append(call), 4);
    EXPECT_EQ(log.GetCount(), 4);
    const auto shape = log.GetShape();
    ASSERT_TRUE(shape);
    // Whole again: the stray bytes are gone and four complete records remain.
    EXPECT_TRUE(shape->IsWhole());
    EXPECT_EQ(shape->records, 4u);
    CallLogRecord read;
    ASSERT_TRUE(log.GetRecord(3, read));
    // The field has 56 bytes and a written text keeps room for its zero byte, so 60 letters are
    // cut to 55.
    EXPECT_EQ(read.Name, std::string(55, 'N'));
    // The protocol field has four bytes, so "TCP/IP" keeps three and a zero.
    EXPECT_EQ(read.Protocol, "TCP");
    EXPECT_EQ(read.Reserved1, "2026-12-21 10:00:00");
    ASSERT_TRUE(log.GetRecord(4, read));
    EXPECT_EQ(read.Name, "Straße");
    log.Close();
    // The header count follows the last id given out, stored with its low byte first.
    EXPECT_EQ(Bytes().substr(0, 4), std::string("\x04\0\0\0", 4));
    EXPECT_EQ(Bytes().size(), 8u + 4 * 896);

    // A negative count is no base for a next id: Append refuses and leaves the file untouched.
    Write(EncodeHeader(-1));
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_FALSE(log.Append(call));
    log.Close();
    EXPECT_EQ(Bytes(), EncodeHeader(-1));
}

// Every change holds the lock: a writer holding it keeps the others waiting.
TEST_F(CallLogFileTest, ChangesWaitForTheLock) {
    Write(FiveWithThirdDeleted());
    const int other = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // An flock lock belongs to one opening of the file, so this one shuts out the log's own
    // descriptor even within the same process.
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    CCallLogFile log;
    // Open must not wait for the lock: it runs on the thread that holds it, and the test would
    // hang here.
    ASSERT_TRUE(log.Open(Path()));
    std::atomic<bool> done = false;
    std::thread writer([&] {
        log.MarkDeleted(1);
        done = true;
    });
    // Passing the time only lets a writer that ignores the lock show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The flag is set after MarkDeleted returns, so false means that the call is still waiting.
    EXPECT_FALSE(done);
    ::flock(other, LOCK_UN);
    writer.join();
    EXPECT_TRUE(done);
    ::close(other);
    {
        // The inner block sets the lock's lifetime: it is held until the closing brace, and the
        // probe after the block must then get it.
        CCallLogFile::ExclusiveLock lock(log);
        EXPECT_TRUE(lock.Held());
        EXPECT_TRUE(log.MarkDeleted(2));
        // Still held after the change that took it too.
        const int probe = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes the attempt fail at once where it would otherwise wait. The probe is an
        // opening of its own, so it competes with the log's lock and does not share it.
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        ::close(probe);
    }
    const int probe = ::open(Path().c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
}

TEST_F(CallLogFileTest, DamagedFiles) {
    const std::string five = FiveWithThirdDeleted();
    // 56 letters fill the name field to its last byte and leave no room for a zero; the address
    // and the four letters of the protocol do the same.
    GeneratedRecord full = Record(1, std::string(56, 'N'));
    full.address = std::string(56, 'A');
    full.protocol = "TCPX";
    struct Case {
        const char* what;
        std::string bytes;
        // What GetCount answers, which is the header's number as it stands, however many records
        // follow.
        std::int32_t count;
        std::vector<std::int32_t> listed;
    };
    // The listing keeps to whole records and to ids from 1 to the count. One byte less at the end
    // loses record 5 while the count stays 5, and a header of only five bytes reads as a count of
    // 0.
    const Case cases[] = {
        {"empty file", "", 0, {}},
        {"header cut short", five.substr(0, 5), 0, {}},
        {"last record cut short", five.substr(0, five.size() - 1), 5, {1, 2, 4}},
        {"header and a piece of a record", five.substr(0, 8 + 895), 5, {}},
        {"count far above the records",
         EncodeCallLog(2147483647, {Record(1, "a"), Record(2, "b"), Record(3, "c")}),
         2147483647,
         {1, 2, 3}},
        {"negative count", EncodeCallLog(-1, {Record(1, "a")}), -1, {}},
        {"count below the records",
         EncodeCallLog(2, {Record(1, "a"), Record(2, "b"), Record(3, "c")}),
         2,
         {1, 2}},
        {"texts fill their fields", EncodeCallLog(1, {full}), 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        CCallLogFile log;
        ASSERT_TRUE(log.Open(Path()));
        EXPECT_EQ(log.GetCount(), c.count);
        const auto started = std::chrono::steady_clock::now();
        const auto records = log.GetRecords();
        // The time limit is for the count of 2147483647: a listing that tried each id up to it,
        // and did not stop at the three records present, would run far too long.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(Ids(records), c.listed);
        EXPECT_EQ(Bytes(), c.bytes) << "reading changes nothing";
    }
    // A text without its zero byte ends with its field.
    Write(EncodeCallLog(1, {full}));
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    CallLogRecord record;
    ASSERT_TRUE(log.GetRecord(1, record));
    EXPECT_EQ(record.Name, std::string(56, 'N'));
    EXPECT_EQ(record.Address, std::string(56, 'A'));
    EXPECT_EQ(record.Protocol, "TCPX");
}

// The one-pass listing gives what looking up each id from 1 to the count gives, and so does
// the visit of a log in id order.
TEST_F(CallLogFileTest, ListingMatchesTheLookupOfEachId) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
        // Whether VisitAscending can serve the log: the ids within the count must rise without a
        // repeat.
        bool inOrder;
    };
    // The first record with an id decides for it: a live copy after a deleted one stays hidden,
    // and a deleted copy after a live one hides nothing. Ids outside 1 to the count are passed
    // over, so the 7 between 2 and 4 does not break the order in the last case.
    const Case cases[] = {
        {"later copy of a deleted id",
         EncodeCallLog(3,
                       {Record(1, "a"), Record(2, "b", 1), Record(2, "b again"), Record(3, "c")}),
         {"a", "c"},
         false},
        {"later deleted copy of a live id",
         EncodeCallLog(2, {Record(2, "b"), Record(1, "a"), Record(2, "b gone", 1)}),
         {"a", "b"},
         false},
        {"ids out of order and out of range",
         EncodeCallLog(4, {Record(4, "d"), Record(0, "zero"), Record(-3, "minus"), Record(9, "i"),
                           Record(2, "b"), Record(3, "c", 1), Record(2, "b later")}),
         {"b", "d"},
         false},
        {"gaps", EncodeCallLog(6, {Record(1, "a"), Record(5, "e")}), {"a", "e"}, true},
        {"in order with one deleted and one out of range",
         EncodeCallLog(4, {Record(1, "a"), Record(2, "b", 1), Record(7, "g"), Record(4, "d")}),
         {"a", "d"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        CCallLogFile log;
        ASSERT_TRUE(log.Open(Path()));
        std::vector<CallLogRecord> looked;
        // One lookup for each id is the plain way to list; its result is what the single pass has
        // to equal, field by field and in order.
        for (std::int32_t id = 1; id <= log.GetCount(); ++id) {
            CallLogRecord record;
            if (log.GetRecord(id, record)) looked.push_back(record);
        }
        const auto listed = log.GetRecords();
        EXPECT_EQ(listed, looked);
        std::vector<std::string> names;
        for (const auto& record : listed) names.push_back(record.Name);
        EXPECT_EQ(names, c.names);
        std::vector<CallLogRecord> visited;
        EXPECT_EQ(
            log.VisitAscending([&](const CallLogRecord& record) { visited.push_back(record); }),
            c.inOrder);
        // After a false answer the visited records are not compared, since the visit may have
        // handed over some before it met the id out of order.
        if (c.inOrder) {
            // A listing is given every field but the reserved texts, which it never shows.
            for (CallLogRecord& record : looked) {
                // Cleared on the expected side alone, so a visit that did fill the reserved texts
                // would fail the comparison.
                record.Reserved1.clear();
                record.Reserved2.clear();
            }
            EXPECT_EQ(visited, looked);
        }
    }
}

// A listing reads the log through a mapping of the file; a log cut short by someone else while
// it is mapped ends the listing where it was cut, and the process goes on.
TEST_F(CallLogFileTest, AMappedLogCutShortEndsTheListingThere) {
    // 600 records take 537600 bytes, many memory pages, so that the cut below removes whole pages.
    // Within the last page that is left, reading past the end of a file gives zeros and no fault.
    std::vector<GeneratedRecord> records;
    for (std::int32_t id = 1; id <= 600; ++id)
        records.push_back(Record(id, "n" + std::to_string(id)));
    Write(EncodeCallLog(600, records));
    const int fd = ::open(Path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const MappedCallLog mapped(fd);
    ASSERT_TRUE(mapped.IsMapped());
    EXPECT_EQ(mapped.Records(), 600u);
    std::vector<unsigned char> block(600 * calllog::kRecordSize);
    ASSERT_TRUE(mapped.CopyListed(0, 600, block.data()));
    // Index 599 is the last record, and its name begins after the four bytes of the id.
    EXPECT_EQ(block[599 * calllog::kRecordSize + 4], 'n');
    // Cut to the header and 100 records: the pages past them are gone from the mapping.
    ASSERT_EQ(::truncate(Path().c_str(), calllog::kHeaderSize + 100 * calllog::kRecordSize), 0);
    // The records before the cut can still be read through the mapping made before it.
    EXPECT_TRUE(mapped.CopyListed(0, 100, block.data()));
    // Touching a mapped page that lies wholly past the end of the file raises SIGBUS, which by
    // default ends the process. An answer of false shows that the signal was turned into a failed
    // copy.
    EXPECT_FALSE(mapped.CopyListed(500, 100, block.data()));
    // This range begins in records that are still there and runs into the missing ones; the copy
    // as a whole fails.
    EXPECT_FALSE(mapped.CopyListed(0, 600, block.data()));
    // Caught again the next time.
    EXPECT_FALSE(mapped.CopyListed(550, 50, block.data()));
    // Index 600 is one past the last record the mapping was made for, so this range would be
    // refused without any cut.
    EXPECT_FALSE(mapped.CopyListed(600, 1, block.data()));
    ::close(fd);
}

TEST_F(CallLogFileTest, TextsAreTakenAsUtf8OrWindows1252) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // would become part of it. The byte E9 before a space is not valid UTF-8, so the text has to
    // be read as Windows-1252.
    GeneratedRecord latin = Record(1,
                                   "Jos\xE9 Garc\xED"
                                   "a");
    latin.address = "caf\xE9.example";
    // Already valid UTF-8, so it must come back byte for byte and not be converted a second time.
    GeneratedRecord utf8 = Record(2, "Zo\xC3\xAB \xE2\x82\xAC");
    Write(EncodeCallLog(2, {latin, utf8}));
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    const auto records = log.GetRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Name,
              "Jos\xC3\xA9 Garc\xC3\xAD"
              "a");
    EXPECT_EQ(records[0].Address, "caf\xC3\xA9.example");
    EXPECT_EQ(records[1].Name, "Zo\xC3\xAB \xE2\x82\xAC");
}

TEST_F(CallLogFileTest, ReadOnlyLogIsListedButNeverChanged) {
    Write(FiveWithThirdDeleted());
    // Leaves the owner the right to read and nothing else, so the log can be opened but not for
    // writing.
    std::filesystem::permissions(Path(), std::filesystem::perms::owner_read);
    const testing_support::FilePermissionsEnforced enforced;
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_TRUE(log.IsReadOnly());
    EXPECT_EQ(log.GetCount(), 5);
    EXPECT_EQ(Ids(log.GetRecords()), (std::vector<std::int32_t>{1, 2, 4, 5}));
    EXPECT_FALSE(log.MarkDeleted(1));
    EXPECT_FALSE(log.DeleteAll());
    log.Close();
    // The read-only state belongs to the open file and ends with Close.
    EXPECT_FALSE(log.IsReadOnly());
    EXPECT_EQ(Bytes(), FiveWithThirdDeleted());
    // The refused changes are told by their return values alone, with no box.
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(CallLogFileTest, LogThatCannotBeCreatedIsReported) {
    // The folder above the file does not exist, so creation fails; the last check shows that Open
    // did not make the folder to get round that.
    const std::string path = (m_dir / "missing-folder" / "call.log").string();
    CCallLogFile log;
    EXPECT_FALSE(log.Open(path));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_TRUE(log.GetRecords().empty());
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    const auto& box = m_boxes.shown[0];
    EXPECT_EQ(box.owner, nullptr);
    // The low four bits of the flags choose the buttons; masking leaves the icon out of the check.
    EXPECT_EQ(box.flags & 0xF, platform::MB_OK);
    EXPECT_EQ(box.caption, "Mirabold Talvex Address Book");
    // A search from the end limited to position 0 tests how the text begins. What follows the
    // bracket is the system's reason, which is left open.
    EXPECT_EQ(box.text.rfind("The call log could not be created: " + path + " (", 0), 0u)
        << box.text;
    EXPECT_EQ(box.text.find('\n'), std::string::npos) << "one line, for a run without a display";
    EXPECT_FALSE(log.DeleteAll());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The new id is one above the larger of the header count and the highest id present: count 1 with
// an id 7 gives 8, and count 9 with an id 1 gives 10.
TEST_F(CallLogFileTest, AppendTakesTheNextFreeIdAndCountsItInTheHeader) {
    struct Case {
        const char* name;
        std::string before;
        std::int32_t id;
    };
    const std::string whole = EncodeCallLog(2, {Record(1, "a"), Record(2, "b")});
    const Case cases[] = {
        {"missing file", "", 1},
        {"header only", EncodeHeader(0), 1},
        {"records 1 and 2", whole, 3},
        {"an id above the count", EncodeCallLog(1, {Record(1, "a"), Record(7, "g")}), 8},
        {"a count above the ids", EncodeCallLog(9, {Record(1, "a")}), 10},
        {"a record cut short", whole + std::string(100, 'x'), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the log of the turn before, so that an empty `before` really means a missing
        // file.
        std::filesystem::remove(Path());
        if (!c.before.empty()) Write(c.before);
        CCallLogFile log;
        ASSERT_TRUE(log.Open(Path()));
        CallLogRecord call;
        // 54 letters, two bytes for ë and one for z make 57. A cut at 55 would fall inside ë, so
        // the whole character goes and 54 bytes remain.
        call.Name = std::string(54, 'a') + "ëz";
        call.Address = "10.0.0.9";
        call.Protocol = "TCP";
        call.Reserved1 = "2026-12-21 09:30:05";
        EXPECT_EQ(log.Append(call), c.id);
        // The count holds the highest id, not the number of records: in the case with ids 1 and 7
        // it becomes 8 with three records in the file.
        EXPECT_EQ(log.GetCount(), c.id);
        log.Close();
        const std::string bytes = Bytes();
        EXPECT_EQ((bytes.size() - 8) % 896, 0u) << "records stay aligned";
        EXPECT_EQ(
            calllog::ReadLittleEndian(reinterpret_cast<const unsigned char*>(bytes.data()), 4),
            static_cast<std::uint32_t>(c.id));
        // Opened afresh, so the record is read from the file and not from anything the first
        // opening kept.
        ASSERT_TRUE(log.Open(Path()));
        CallLogRecord read;
        ASSERT_TRUE(log.GetRecord(c.id, read));
        // At most 55 bytes and a zero: the name is cut before the field ends, never inside ë.
        EXPECT_EQ(read.Name, std::string(54, 'a'));
        EXPECT_EQ(read.Address, "10.0.0.9");
        EXPECT_EQ(read.Protocol, "TCP");
        EXPECT_EQ(read.Reserved1, "2026-12-21 09:30:05");
        EXPECT_EQ(read.Deleted, 0);
    }
    // Records before the new one are left as they were.
    std::filesystem::remove(Path());
    Write(whole);
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    // A record with no field filled in is accepted and takes the next id like any other.
    ASSERT_EQ(log.Append(CallLogRecord{}), 3);
    log.Close();
    // The two old records fill bytes 8 to 1799; the header before them is left out because its
    // count has changed.
    EXPECT_EQ(Bytes().substr(8, 2 * 896), whole.substr(8));
}

TEST_F(CallLogFileTest, AppendsFromManyProcessesAtOnceLoseNothingAndShareNoId) {
    constexpr int kWriters = 6;
    constexpr int kCalls = 25;
    // Two processes creating a missing log at once is the creation's own race; here the log is
    // there before the writers start.
    Write(EncodeHeader(0));
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it never runs the fixture's destructors, which are
        // the parent's to run while the other writers still use the directory.
        if (child == 0) {
            int failures = 0;
            for (int call = 0; call < kCalls; ++call) {
                // Opened anew for each call and never before the fork: an flock lock on a
                // descriptor inherited from the parent would be shared by the children and keep
                // none of them out.
                CCallLogFile log;
                CallLogRecord record;
                record.Name = "writer " + std::to_string(writer);
                // A failed Open skips the Append and counts as one failure, as does an Append that
                // gives no id. The exit status carries the result to the parent.
                failures += !log.Open(Path()) || !log.Append(record);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        // The log is read only after the last writer has ended, so the checks below see the final
        // file.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CCallLogFile log;
    ASSERT_TRUE(log.Open(Path()));
    EXPECT_EQ(log.GetCount(), kWriters * kCalls);
    std::vector<std::int32_t> expected;
    for (int id = 1; id <= kWriters * kCalls; ++id) expected.push_back(id);
    // Ids 1 to 150, once each. Two writers that read the same count would give out the same id,
    // and one record could overwrite the other.
    EXPECT_EQ(Ids(log.GetRecords()), expected);
    // 8 + 896 * 150 = 134408 bytes: no record is missing and no piece of one is left over.
    EXPECT_EQ(Bytes().size(), 8u + 896u * kWriters * kCalls);
}

TEST(CallLogTime, ReadsOnlyTheHostsExactForm) {
    struct Case {
        const char* text;
        const char* date;  // nullptr: not a call time
        const char* time;
    };
    // Second 60 is taken, as a leap second has it, but hour 24, minute 60, month 13 and day 0 are
    // not. The "+" and the trailing blank stand for what a lenient number parser would let
    // through.
    const Case cases[] = {
        {"2026-12-21 09:30:05", "2026-12-21", "09:30:05"},
        {"1999-01-01 00:00:00", "1999-01-01", "00:00:00"},
        {"2016-12-31 23:59:60", "2016-12-31", "23:59:60"},
        {"", nullptr, nullptr},
        {"kept 1", nullptr, nullptr},
        {"2026-12-21 09:30:05 ", nullptr, nullptr},
        {"2026-12-21T09:30:05", nullptr, nullptr},
        {"2026-13-21 09:30:05", nullptr, nullptr},
        {"2026-12-00 09:30:05", nullptr, nullptr},
        {"2026-12-21 24:00:00", nullptr, nullptr},
        {"2026-12-21 09:60:00", nullptr, nullptr},
        {"2026-12-2x 09:30:05", nullptr, nullptr},
        {"+026-12-21 09:30:05", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto when = calllog::ParseCallTime(c.text);
        // An assertion and not an expectation: the test stops on a mismatch, so the row's null
        // date and time are never compared with a parsed value.
        ASSERT_EQ(when.has_value(), c.date != nullptr);
        if (!when) continue;
        EXPECT_EQ(when->date, c.date);
        EXPECT_EQ(when->time, c.time);
    }
    // What the host writes reads back.
    const std::string now = calllog::FormatCallTime(std::time(nullptr));
    const auto when = calllog::ParseCallTime(now);
    ASSERT_TRUE(when.has_value()) << now;
    EXPECT_EQ(when->date + " " + when->time, now);
}

}  // namespace
