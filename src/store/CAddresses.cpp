#include "store/CAddresses.h"

#include "platform/files/AtomicFile.h"
#include "store/CDatabaseException.h"
#include "store/CListOrder.h"
#include "store/CReadOnlyBookException.h"
#include "store/CWriteTransaction.h"
#include "store/EntryPictures.h"
#include "store/ReadOnlyBookVfs.h"
#include "store/SameEntry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

constexpr const char* kDefaultName = "address.mdb";

// Messages in the engine's words for what the cursor itself detects.
constexpr const char* kNoCurrentRecord = "No current record.";
constexpr const char* kRecordDeleted = "Record is deleted.";
constexpr const char* kUpdateWithoutEdit = "Update or CancelUpdate without AddNew or Edit.";
constexpr const char* kNotOpen = "Object invalid or no longer set.";
constexpr const char* kNoFreeID = "No ID above the highest ID is left.";

// Within a flush window, commits reach the disk at most this long after they return.
constexpr std::chrono::milliseconds kFlushInterval{100};

// Sizes are enforced by the database itself, counting characters; no text column takes a
// zero-length text (the store writes an empty text as NULL).
constexpr const char* kCreateSchema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS "Table1" (
  "ID" INTEGER PRIMARY KEY
    CONSTRAINT "ID is a 32-bit integer" CHECK ("ID" BETWEEN -2147483648 AND 2147483647),
  "Name" TEXT CONSTRAINT "Name holds 1 to 50 characters" CHECK (length("Name") BETWEEN 1 AND 50),
  "Address" TEXT
    CONSTRAINT "Address holds 1 to 50 characters" CHECK (length("Address") BETWEEN 1 AND 50),
  "Connect Type" TEXT CONSTRAINT "Connect Type holds 1 to 50 characters"
    CHECK (length("Connect Type") BETWEEN 1 AND 50),
  "Dynamic" INTEGER NOT NULL DEFAULT 0 CHECK ("Dynamic" IN (0, 1)),
  "Send Video" INTEGER NOT NULL DEFAULT 0 CHECK ("Send Video" IN (0, 1)),
  "Recv Video" INTEGER NOT NULL DEFAULT 0 CHECK ("Recv Video" IN (0, 1)),
  "Send Audio" INTEGER NOT NULL DEFAULT 0 CHECK ("Send Audio" IN (0, 1)),
  "Recv Audio" INTEGER NOT NULL DEFAULT 0 CHECK ("Recv Audio" IN (0, 1)),
  "Notes" TEXT CONSTRAINT "Notes holds 1 or more characters" CHECK (length("Notes") >= 1),
  "Picture" TEXT
    CONSTRAINT "Picture holds 1 to 255 characters" CHECK (length("Picture") BETWEEN 1 AND 255),
  "Bandwidth" TEXT
    CONSTRAINT "Bandwidth holds 1 to 50 characters" CHECK (length("Bandwidth") BETWEEN 1 AND 50)
) STRICT;
CREATE UNIQUE INDEX IF NOT EXISTS "PrimaryKey" ON "Table1" ("ID" ASC);
COMMIT;
)sql";

// The pictures a drop is about to write, each recorded (and committed) before its file is made
// and forgotten in the transaction that adds its entry: what is left names the files of drops
// killed in between.
constexpr const char* kCreatePictureRecords =
    "CREATE TABLE IF NOT EXISTS \"Drop Pictures\" (\"Picture\" TEXT PRIMARY KEY, "
    "\"ID\" INTEGER NOT NULL) STRICT";
constexpr const char* kHasPictureRecords =
    "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'Drop Pictures'";
constexpr const char* kRecordPicture =
    "INSERT OR REPLACE INTO \"Drop Pictures\" (\"Picture\", \"ID\") VALUES (?1, ?2)";
constexpr const char* kForgetPicture = "DELETE FROM \"Drop Pictures\" WHERE \"Picture\" = ?1";
constexpr const char* kPicturesWithoutRow =
    "SELECT \"Picture\", \"ID\" FROM \"Drop Pictures\" WHERE \"ID\" NOT IN "
    "(SELECT \"ID\" FROM \"Table1\")";
constexpr const char* kForgetAllPictures = "DELETE FROM \"Drop Pictures\"";

#define VELMORA_COLUMNS                                                              \
    "\"ID\", \"Name\", \"Address\", \"Connect Type\", \"Dynamic\", \"Send Video\", " \
    "\"Recv Video\", \"Send Audio\", \"Recv Audio\", \"Notes\", \"Picture\", \"Bandwidth\""

constexpr const char* kSelectColumns = "SELECT " VELMORA_COLUMNS " FROM \"Table1\" LIMIT 0";
constexpr const char* kSeek = "SELECT " VELMORA_COLUMNS " FROM \"Table1\" WHERE \"ID\" = ?1";
constexpr const char* kLast =
    "SELECT " VELMORA_COLUMNS " FROM \"Table1\" ORDER BY \"ID\" DESC LIMIT 1";
constexpr const char* kInsert = "INSERT INTO \"Table1\" (" VELMORA_COLUMNS
                                ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kUpdate =
    "UPDATE \"Table1\" SET \"ID\" = ?1, \"Name\" = ?2, \"Address\" = ?3, \"Connect Type\" = ?4, "
    "\"Dynamic\" = ?5, \"Send Video\" = ?6, \"Recv Video\" = ?7, \"Send Audio\" = ?8, "
    "\"Recv Audio\" = ?9, \"Notes\" = ?10, \"Picture\" = ?11, \"Bandwidth\" = ?12 "
    "WHERE \"ID\" = ?13";
constexpr const char* kDelete = "DELETE FROM \"Table1\" WHERE \"ID\" = ?1";
constexpr const char* kFill = "SELECT \"ID\", \"Name\" FROM \"Table1\" ORDER BY \"ID\"";

#undef VELMORA_COLUMNS

std::string SingleText(sqlite3* db, const char* sql) {
    SqliteStatement statement(db, sql);
    return statement.Step() ? statement.ColumnText(0) : std::string();
}

bool HasWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// The read-only attribute: no write permission bit is set. Permission checks would not do, as
// they always pass for the superuser.
bool IsReadOnlyFile(const char* name) {
    struct stat status {};
    return ::stat(name, &status) == 0 && !HasWriteBits(status.st_mode);
}

// Anything that might be there counts as there, a dangling link too: only a name known to be
// free is created.
bool FileExists(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0 || errno != ENOENT;
}

bool PathExists(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

// A log that holds anything: the pages it holds may lie beyond the book's end.
bool LogHoldsPages(const std::string& name) {
    struct stat status {};
    return ::lstat((name + "-wal").c_str(), &status) == 0 && status.st_size > 0;
}

// Asked with the process's effective rights, those that opening the file will meet.
bool CanWrite(const std::string& name) {
    return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes go through a log and a shared-memory file beside the book: where they are missing and
// the folder takes no new files, the book can only be read.
bool LogCanBeMade(const std::string& name) {
    if (PathExists(name + "-wal") && PathExists(name + "-shm")) return true;
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    return CanWrite(folder.empty() ? "." : folder.string());
}

// No block is left for the book's folder to grow into: opening for writing would need some
// for the log and the shared memory, and a save some more.
bool NoRoomBeside(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    struct statvfs status {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
    if ((status.f_flag & ST_RDONLY) != 0) return false;
    return (::geteuid() == 0 ? status.f_bfree : status.f_bavail) == 0;
}

std::string CannotOpen(int error) {
    return std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + " (" + std::strerror(error) + ")";
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// What the file's first page says of it, checked before the engine is let at the file: an
// SQLite header with a sound page size, and, when no other connection is at work on the file
// (an empty write-ahead log or none beside it), at least as many pages as the header counts.
void CheckHeader(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw CDatabaseException(CannotOpen(errno));
    unsigned char header[100] = {};
    struct stat status {};
    ssize_t got = -1;
    int readError = 0;
    if (::fstat(fd, &status) != 0) {
        readError = errno;
    } else if (!S_ISREG(status.st_mode)) {
        readError = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    } else {
        do {
            got = ::pread(fd, header, sizeof header, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) readError = errno;
    }
    ::close(fd);
    if (readError != 0) throw CDatabaseException(CannotOpen(readError));

    static constexpr char kMagic[] = "SQLite format 3";
    if (got < static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        throw CDatabaseException(sqlite3_errstr(SQLITE_NOTADB));
    }
    std::uint32_t pageSize = (std::uint32_t{header[16]} << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        throw CDatabaseException(sqlite3_errstr(SQLITE_NOTADB));
    }
    const std::uint32_t pages = BigEndian32(header + 28);
    const bool countValid = pages != 0 && BigEndian32(header + 24) == BigEndian32(header + 92);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (countValid && !LogHoldsPages(name) &&
        size < std::uint64_t{pages} * std::uint64_t{pageSize}) {
        throw CDatabaseException(sqlite3_errstr(SQLITE_CORRUPT));
    }
}

// A name for the URI form of sqlite3_open_v2: the characters that URIs give a meaning escaped.
std::string UriPath(const std::string& name) {
    std::string uri = "file:";
    for (const char c : name) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
}

std::string SavepointName(int depth) { return "\"inner" + std::to_string(depth) + "\""; }

void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Only one process at a time makes a book in a folder: the others wait, then find it made.
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (m_fd < 0) return;
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int m_fd;
};

// No one else is making a book in the folder while its lock is held: temporary books found
// then were left by a maker that was killed.
void RemoveKilledMakersBooks(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? "." : folder, ignored)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(prefix, 0) == 0 && file.size() >= prefix.size() + 6)
            std::filesystem::remove(entry.path(), ignored);
    }
}

// Moves the made book into place only where no file appeared meanwhile, which then stays;
// answers 0, or the error number of the failure. Where the file system cannot rename so, a
// hard link does the same (leaving the temporary name to remove); where it has no links
// either, a plain rename under the folder lock.
int MoveIntoPlace(const std::string& temporary, const std::string& name) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0 ||
        errno == EEXIST)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(temporary.c_str(), name.c_str()) == 0 || errno == EEXIST) return 0;
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    if (FileExists(name) || ::rename(temporary.c_str(), name.c_str()) == 0) return 0;
    return errno;
}

// Makes the book complete under a temporary name beside `name` and links it into place, so
// that nobody ever sees the file half made. When another process has put a file there first,
// that file is kept and this one dropped.
void CreateBook(const std::string& name) {
    const std::filesystem::path target(name);
    const FolderLock lock(target.parent_path());
    if (FileExists(name)) return;
    // Journals without their book belong to one deleted while it was open; the engine would
    // replay them into the new book.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink((name + suffix).c_str());
    const std::string prefix = "." + target.filename().string() + ".";
    RemoveKilledMakersBooks(target.parent_path(), prefix);

    std::string temporary = (target.parent_path() / (prefix + "XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw CDatabaseException(CannotOpen(errno));
    // The book gets the mode of a file created plainly, not mkstemp's private one.
    ::fchmod(fd, 0666 & ~platform::CreationMask());
    ::close(fd);
    const auto removeTemporary = [&temporary] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            ::unlink((temporary + suffix).c_str());
    };

    sqlite3* db = nullptr;
    try {
        if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            throw CDatabaseException(db != nullptr ? sqlite3_errmsg(db)
                                                   : sqlite3_errstr(SQLITE_CANTOPEN));
        }
        SqliteStatement::Execute(db, "PRAGMA synchronous = FULL");
        SqliteStatement::Execute(db, kCreateSchema);
        SingleText(db, "PRAGMA journal_mode = WAL");
    } catch (const CDatabaseException&) {
        sqlite3_close_v2(db);
        removeTemporary();
        throw;
    }
    sqlite3_close_v2(db);

    if (const int error = MoveIntoPlace(temporary, name); error != 0) {
        removeTemporary();
        throw CDatabaseException(CannotOpen(error));
    }
    removeTemporary();
    SyncFolder(target.parent_path());
}

}  // namespace

CAddresses::CAddresses(const std::string& path) : m_databaseName(path) {}

CAddresses::~CAddresses() { Close(); }

std::string CAddresses::GetDefaultDBName() const {
    return m_databaseName.empty() ? kDefaultName : m_databaseName;
}

bool CAddresses::OpenOrCreate() {
    m_owner.Check();
    m_openError.clear();
    const std::string name = GetDefaultDBName();
    // Only the default file is tested for the warning; a named one is used as it stands.
    m_defaultReadOnly = m_databaseName.empty() && IsReadOnlyFile(kDefaultName);
    if (!FileExists(name)) CreateBook(name);
    try {
        CheckHeader(name);
        m_readOnly = IsReadOnlyFile(name.c_str()) || !CanWrite(name) || !LogCanBeMade(name);
        m_diskFull = !m_readOnly && NoRoomBeside(name);
        if (!m_readOnly && !m_diskFull) ConnectForWriting(name);
        if (m_diskFull) m_readOnly = true;
        if (m_readOnly) {
            Connect(name, true);
            ValidateAndPrepare();
        }
    } catch (const CDatabaseException& error) {
        Close();
        m_openError = error.what();
        return false;
    }
    if (!m_readOnly) RemoveKilledDropsPictures();
    return true;
}

void CAddresses::RecordPictureToMake(std::int32_t id, const std::string& picture) {
    m_owner.Check();
    CWriteTransaction transaction(*this);
    SqliteStatement::Execute(m_db, kCreatePictureRecords);
    SqliteStatement record(m_db, kRecordPicture);
    record.BindText(1, picture);
    record.BindInteger(2, id);
    record.Step();
    transaction.Commit();
}

void CAddresses::ForgetRecordedPicture(const std::string& picture) {
    m_owner.Check();
    RequireWritable();
    SqliteStatement forget(m_db, kForgetPicture);
    forget.BindText(1, picture);
    forget.Step();
}

void CAddresses::RemoveKilledDropsPictures() noexcept {
    // Under the write lock no other writer of this book is between writing a picture and
    // committing its entry; one that recorded a picture and has not begun that yet has no file
    // of it so far. Only recorded files go, never another file of pictures/. A book that is
    // busy is cleaned by a later writer.
    try {
        if (SingleText(m_db, kHasPictureRecords).empty()) return;
        if (SingleText(m_db, "SELECT count(*) FROM \"Drop Pictures\"") == "0") return;
        CWriteTransaction transaction(*this);
        const EntryPictures pictures(GetDefaultDBName());
        SqliteStatement orphans(m_db, kPicturesWithoutRow);
        while (orphans.Step()) {
            pictures.RemoveKilledDrops(static_cast<std::int32_t>(orphans.ColumnInteger(1)),
                                       orphans.ColumnText(0));
        }
        orphans.Reset();
        SqliteStatement::Execute(m_db, kForgetAllPictures);
        transaction.Commit();
    } catch (const CDatabaseException&) {
    }
}

void CAddresses::ConnectForWriting(const std::string& name) {
    const std::string log = name + "-wal";
    const std::string shm = name + "-shm";
    const bool hadLog = PathExists(log);
    const bool hadShm = PathExists(shm);
    try {
        Connect(name, false);
        ValidateAndPrepare();
    } catch (const CDatabaseException&) {
        const bool full =
            NoRoomBeside(name) || (m_db != nullptr && sqlite3_system_errno(m_db) == ENOSPC) ||
            (m_db != nullptr && (sqlite3_extended_errcode(m_db) & 0xFF) == SQLITE_FULL);
        Close();
        if (!full) throw;
        // The disk filled up while the book was being opened: what the attempt made goes, and
        // the book is read instead.
        if (!hadLog) ::unlink(log.c_str());
        if (!hadShm) ::unlink(shm.c_str());
        m_diskFull = true;
    }
}

void CAddresses::Connect(const std::string& name, bool readOnly) {
    // The store lives on one thread, so the connection needs no mutex of its own.
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    std::string uri = UriPath(name);
    m_openedName = name;
    const char* vfs = nullptr;
    m_ownIndex = false;
    if (readOnly) {
        // Opened so that nothing is written, the superuser's process included: the shared
        // memory is only read, and it shows every commit of a writer at work on the book.
        flags |= SQLITE_OPEN_READONLY;
        uri += "?mode=ro&readonly_shm=1";
        if (!PathExists(name + "-wal") || !PathExists(name + "-shm")) {
            // No writer has the book open (a writer keeps both files), and none may be made
            // here: the log is read into memory of the connection's own until a writer comes.
            vfs = ReadOnlyBookVfs();
            m_ownIndex = true;
        }
    } else {
        flags |= SQLITE_OPEN_READWRITE;
        // A shared-memory file that a read-only open of an earlier version left without write
        // permission would refuse every save; it gets the book's own permissions back.
        struct stat book {};
        struct stat shm {};
        const std::string shmName = name + "-shm";
        if (::stat(name.c_str(), &book) == 0 && ::lstat(shmName.c_str(), &shm) == 0 &&
            S_ISREG(shm.st_mode) && !HasWriteBits(shm.st_mode)) {
            ::chmod(shmName.c_str(), book.st_mode & 0666);
        }
    }
    if (sqlite3_open_v2(uri.c_str(), &m_db, flags, vfs) != SQLITE_OK) {
        std::string message =
            m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(SQLITE_CANTOPEN);
        if (m_db != nullptr && (sqlite3_errcode(m_db) & 0xFF) == SQLITE_CANTOPEN &&
            sqlite3_system_errno(m_db) != 0) {
            message = CannotOpen(sqlite3_system_errno(m_db));
        }
        Close();
        throw CDatabaseException(message);
    }
    // A double-quoted name that matches no column must be an error, not a string literal.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, SqliteStatement::kBusyTimeoutMs);
    if (!readOnly) {
        // The log and the shared memory stay beside the book when the last writer closes it,
        // with the book's own permissions: a user who may only read the book can then read it
        // in write-ahead-log mode, seeing every commit while others write, which the engine
        // allows only when both files exist. They are the only files ever left beside it.
        int persist = 1;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
}

void CAddresses::FollowWriters() {
    // A writer has come to a book read with an index of its own: from now on the shared
    // memory tells what it commits.
    if (!m_ownIndex || !PathExists(m_openedName + "-wal") || !PathExists(m_openedName + "-shm"))
        return;
    const std::string name = m_openedName;
    Close();
    try {
        Connect(name, true);
        ValidateAndPrepare();
    } catch (const CDatabaseException&) {
        Close();
        throw;
    }
}

void CAddresses::ValidateAndPrepare() {
    // Nothing may be written to the file until it has proved to be an address book. Only what
    // is cheap and sure is checked here (the header above, the table's columns); damage deeper
    // in the file is reported by the engine where an operation meets it.
    SqliteStatement::Execute(m_db, "PRAGMA query_only = ON");
    SqliteStatement(m_db, kSelectColumns);
    if (!m_readOnly) {
        SqliteStatement::Execute(m_db, "PRAGMA query_only = OFF");
        SingleText(m_db, "PRAGMA journal_mode = WAL");
        // The log that stays beside the book is cut back to nothing when the last writer
        // closes it, and to this size whenever it starts over.
        SingleText(m_db, "PRAGMA journal_size_limit = 4194304");
    }
    // People write an address book a row at a time: a save that has returned must survive a
    // loss of power, so every commit reaches the disk before it returns.
    SqliteStatement::Execute(m_db, "PRAGMA synchronous = FULL");

    m_seek = SqliteStatement(m_db, kSeek);
    m_last = SqliteStatement(m_db, kLast);
    m_insert = SqliteStatement(m_db, kInsert);
    m_update = SqliteStatement(m_db, kUpdate);
    m_delete = SqliteStatement(m_db, kDelete);
    m_fill = SqliteStatement(m_db, kFill);
    m_listOrder = std::make_unique<CListOrder>(m_db);
}

void CAddresses::Close() {
    m_listOrder.reset();
    m_seek = {};
    m_last = {};
    m_insert = {};
    m_update = {};
    m_delete = {};
    m_fill = {};
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_hasCurrent = false;
    m_mode = Mode::Browsing;
    m_writeDepth = 0;
    m_flushEveryCommit = true;
    m_unflushed = false;
}

bool CAddresses::IsOpen() const { return m_db != nullptr; }

void CAddresses::RequireOpen() const {
    if (m_db == nullptr) throw CDatabaseException(kNotOpen);
}

void CAddresses::RequireWritable() const {
    RequireOpen();
    if (m_readOnly) {
        throw CReadOnlyBookException(GetDefaultDBName(),
                                     m_diskFull ? CReadOnlyBookException::Reason::DiskFull
                                                : CReadOnlyBookException::Reason::ReadOnlyFile);
    }
}

void CAddresses::BeginWrite() {
    RequireWritable();
    if (m_writeDepth == 0) {
        // Within a flush window, a commit flushes (with all unflushed ones before it, as a flush
        // covers the whole log) only when the oldest unflushed commit is half the window old:
        // the work between two commits of a window is short, and whoever starts anything that
        // may take long first flushes what is pending (CFlushWindow::Flush). The engine takes
        // the setting only between transactions.
        // Outside a window every commit flushes again, also after a window that closed inside
        // a transaction, where the engine refused to change the setting.
        SetFlushEveryCommit(m_flushWindows == 0 ||
                            (m_unflushed && m_clock() - m_unflushedSince >= kFlushInterval / 2));
        // IMMEDIATE takes the write lock at once, so what is read inside (the next free ID)
        // cannot be taken by another writer before the row is inserted.
        SqliteStatement::Execute(m_db, "BEGIN IMMEDIATE");
    } else {
        // A transaction inside another is a savepoint of it: rolled back, it takes back only
        // its own changes, and it is durable only with the outer one.
        SqliteStatement::Execute(m_db, ("SAVEPOINT " + SavepointName(m_writeDepth)).c_str());
    }
    ++m_writeDepth;
}

void CAddresses::CommitWrite() {
    if (m_writeDepth > 1 && m_db != nullptr) {
        SqliteStatement::Execute(m_db, ("RELEASE " + SavepointName(m_writeDepth - 1)).c_str());
    } else if (m_writeDepth == 1 && m_db != nullptr) {
        SqliteStatement::Execute(m_db, "COMMIT");
        if (m_flushWindows > 0) {
            if (m_flushEveryCommit) {
                m_unflushed = false;
            } else if (!m_unflushed) {
                m_unflushed = true;
                m_unflushedSince = m_clock();
            }
        } else if (!m_flushEveryCommit) {
            // Begun in a window that has closed since: flushed before it returns, as outside one.
            FlushLog();
        }
    }
    --m_writeDepth;
}

void CAddresses::SetFlushEveryCommit(bool flush) {
    if (flush == m_flushEveryCommit) return;
    SqliteStatement::Execute(m_db,
                             flush ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    m_flushEveryCommit = flush;
}

void CAddresses::OpenFlushWindow() { ++m_flushWindows; }

void CAddresses::CloseFlushWindow() {
    if (--m_flushWindows > 0 || m_db == nullptr) return;
    FlushPending();
    try {
        SetFlushEveryCommit(true);
    } catch (const CDatabaseException&) {
        // Refused inside a transaction (or by a failing connection): the next transaction sets
        // it again, and a commit still unflushed then is flushed when it returns.
    }
}

void CAddresses::FlushPending() {
    if (m_unflushed && m_db != nullptr) FlushLog();
}

void CAddresses::FlushLog() {
    // The log holds commits not yet on disk: flush it now, through the engine's own file.
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
        log != nullptr && log->pMethods != nullptr) {
        log->pMethods->xSync(log, SQLITE_SYNC_FULL);
    }
    m_unflushed = false;
}

void CAddresses::RollbackWrite() noexcept {
    // Errors are passed over: a failed statement may have ended the transaction already.
    if (m_writeDepth > 1 && m_db != nullptr && !sqlite3_get_autocommit(m_db)) {
        const std::string name = SavepointName(m_writeDepth - 1);
        sqlite3_exec(m_db, ("ROLLBACK TO " + name).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, ("RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
    } else if (m_writeDepth == 1 && m_db != nullptr && !sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (m_writeDepth > 0) --m_writeDepth;
}

void CAddresses::SetClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    m_clock = clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); };
}

void CAddresses::LoadCurrent(const SqliteStatement& statement) {
    m_record.ID = static_cast<std::int32_t>(statement.ColumnInteger(0));
    m_record.Name = statement.ColumnText(1);
    m_record.Address = statement.ColumnText(2);
    m_record.ConnectType = statement.ColumnText(3);
    m_record.Dynamic = statement.ColumnInteger(4) != 0;
    m_record.SendVideo = statement.ColumnInteger(5) != 0;
    m_record.RecvVideo = statement.ColumnInteger(6) != 0;
    m_record.SendAudio = statement.ColumnInteger(7) != 0;
    m_record.RecvAudio = statement.ColumnInteger(8) != 0;
    m_record.Notes = statement.ColumnText(9);
    m_record.Picture = statement.ColumnText(10);
    m_record.Bandwidth = statement.ColumnText(11);
    m_currentID = m_record.ID;
    m_hasCurrent = true;
}

void CAddresses::BindRecord(SqliteStatement& statement) {
    if (m_mode == Mode::Adding && !m_idSet) {
        statement.BindNull(1);
    } else {
        statement.BindInteger(1, m_record.ID);
    }
    statement.BindText(2, m_record.Name);
    statement.BindText(3, m_record.Address);
    statement.BindText(4, m_record.ConnectType);
    statement.BindInteger(5, m_record.Dynamic);
    statement.BindInteger(6, m_record.SendVideo);
    statement.BindInteger(7, m_record.RecvVideo);
    statement.BindInteger(8, m_record.SendAudio);
    statement.BindInteger(9, m_record.RecvAudio);
    statement.BindText(10, m_record.Notes);
    statement.BindText(11, m_record.Picture);
    statement.BindText(12, m_record.Bandwidth);
}

std::int32_t CAddresses::GetNextFreeID() {
    m_owner.Check();
    RequireOpen();
    FollowWriters();
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
    const bool found = m_last.Step();
    if (found) LoadCurrent(m_last);
    m_last.Reset();
    if (!found) return 1;
    if (m_record.ID == std::numeric_limits<std::int32_t>::max()) {
        throw CDatabaseException(kNoFreeID);
    }
    return m_record.ID + 1;
}

bool CAddresses::SeekID(std::int32_t id) {
    m_owner.Check();
    RequireOpen();
    FollowWriters();
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
    m_seek.BindInteger(1, id);
    const bool found = m_seek.Step();
    if (found) LoadCurrent(m_seek);
    m_seek.Reset();
    return found;
}

bool CAddresses::NewRecord() {
    m_owner.Check();
    RequireOpen();
    m_record = AddressRecord{};
    m_mode = Mode::Adding;
    m_idSet = false;
    return true;
}

bool CAddresses::EditRecord() {
    m_owner.Check();
    RequireOpen();
    if (m_mode == Mode::Adding || !m_hasCurrent) throw CDatabaseException(kNoCurrentRecord);
    m_mode = Mode::Editing;
    return true;
}

bool CAddresses::SaveRecord() {
    m_owner.Check();
    RequireWritable();
    if (m_mode == Mode::Browsing) throw CDatabaseException(kUpdateWithoutEdit);
    // The row and its place in the list order change in one transaction.
    CWriteTransaction transaction(*this);
    SqliteStatement& statement = m_mode == Mode::Adding ? m_insert : m_update;
    BindRecord(statement);
    if (m_mode == Mode::Editing) statement.BindInteger(13, m_currentID);
    statement.Step();
    statement.Reset();
    if (m_mode == Mode::Editing && sqlite3_changes(m_db) == 0) {
        m_mode = Mode::Browsing;
        m_hasCurrent = false;
        throw CDatabaseException(kRecordDeleted);
    }
    if (m_mode == Mode::Adding) {
        m_record.ID = static_cast<std::int32_t>(sqlite3_last_insert_rowid(m_db));
    }
    if (m_mode == Mode::Editing && m_currentID != m_record.ID) m_listOrder->RowChanged(m_currentID);
    m_listOrder->RowChanged(m_record.ID);
    transaction.Commit();
    m_currentID = m_record.ID;
    m_hasCurrent = true;
    m_mode = Mode::Browsing;
    return true;
}

bool CAddresses::DeleteRecord() {
    m_owner.Check();
    RequireWritable();
    if (m_mode == Mode::Adding || !m_hasCurrent) throw CDatabaseException(kNoCurrentRecord);
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
    CWriteTransaction transaction(*this);
    m_delete.BindInteger(1, m_currentID);
    m_delete.Step();
    m_delete.Reset();
    if (sqlite3_changes(m_db) == 0) throw CDatabaseException(kRecordDeleted);
    m_listOrder->RowChanged(m_currentID);
    transaction.Commit();
    return true;
}

bool CAddresses::FillAddressList(AddressList& list) {
    m_owner.Check();
    RequireOpen();
    FollowWriters();
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
    if (list.TakesListOrder() && FillInListOrder(list)) return true;
    try {
        while (m_fill.Step()) {
            const int index = list.AddString(m_fill.ColumnText(1));
            list.SetItemData(index, static_cast<std::int32_t>(m_fill.ColumnInteger(0)));
        }
    } catch (...) {
        m_fill.Reset();
        throw;
    }
    m_fill.Reset();
    return true;
}

bool CAddresses::FillInListOrder(AddressList& list) {
    CListOrder& order = *m_listOrder;
    if (!order.SuitsTable1()) return false;
    CListOrder::State state = order.Check();
    if (state != CListOrder::State::InOrder && !m_readOnly) {
        // Made up to date for everyone after it. A book kept busy by another writer is sorted
        // in memory this time.
        try {
            CWriteTransaction transaction(*this);
            state = order.Check();
            if (state == CListOrder::State::Unusable) order.Rebuild();
            if (state == CListOrder::State::Changed) order.ApplyChanges();
            transaction.Commit();
        } catch (const CDatabaseException&) {
            return false;
        }
    }
    return ReadKeptListOrder([&list](CListOrder& kept) {
        list.FillInOrder();
        kept.Walk(list);
    });
}

bool CAddresses::ReadKeptListOrder(const std::function<void(CListOrder&)>& read) {
    CListOrder& order = *m_listOrder;
    if (!order.SuitsTable1()) return false;
    // The check and the read see one state of the book, also while another program writes.
    SqliteStatement::Execute(m_db, "SAVEPOINT \"list order\"");
    try {
        if (order.Check() != CListOrder::State::InOrder) {
            SqliteStatement::Execute(m_db, "RELEASE \"list order\"");
            return false;
        }
        read(order);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK TO \"list order\"", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "RELEASE \"list order\"", nullptr, nullptr, nullptr);
        throw;
    }
    SqliteStatement::Execute(m_db, "RELEASE \"list order\"");
    return true;
}

std::optional<std::vector<std::int32_t>> CAddresses::IDsNamedInListOrder(std::string_view name) {
    m_owner.Check();
    RequireOpen();
    FollowWriters();
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
    std::vector<std::int32_t> ids;
    if (ReadKeptListOrder([&](CListOrder& order) { ids = order.IDsWithName(name); })) return ids;
    return std::nullopt;
}

std::vector<std::int32_t> CAddresses::IDsNamed(std::string_view name) {
    if (auto ids = IDsNamedInListOrder(name)) return std::move(*ids);
    std::vector<std::int32_t> ids;
    try {
        while (m_fill.Step()) {
            if (SameName(m_fill.ColumnView(1), name))
                ids.push_back(static_cast<std::int32_t>(m_fill.ColumnInteger(0)));
        }
    } catch (...) {
        m_fill.Reset();
        throw;
    }
    m_fill.Reset();
    return ids;
}

bool CAddresses::ClearAddressList(AddressList& list) {
    list.ResetContent();
    return true;
}

const AddressRecord& CAddresses::GetRecord() const {
    RequireOpen();
    if (m_mode == Mode::Browsing && !m_hasCurrent) throw CDatabaseException(kNoCurrentRecord);
    return m_record;
}

std::int32_t CAddresses::GetID() const { return GetRecord().ID; }

std::optional<std::int32_t> CAddresses::CurrentID() const {
    try {
        return GetID();
    } catch (const CDatabaseException&) {
        return std::nullopt;
    }
}

std::string CAddresses::GetName() const { return GetRecord().Name; }
std::string CAddresses::GetAddress() const { return GetRecord().Address; }
std::string CAddresses::GetConnectType() const { return GetRecord().ConnectType; }
std::string CAddresses::GetNotes() const { return GetRecord().Notes; }
std::string CAddresses::GetPicture() const { return GetRecord().Picture; }

void CAddresses::SetID(std::int32_t id) {
    m_record.ID = id;
    m_idSet = true;
}
void CAddresses::SetName(const std::string& name) { m_record.Name = name; }
void CAddresses::SetAddress(const std::string& address) { m_record.Address = address; }
void CAddresses::SetConnectType(const std::string& connectType) {
    m_record.ConnectType = connectType;
}
void CAddresses::SetNotes(const std::string& notes) { m_record.Notes = notes; }
void CAddresses::SetPicture(const std::string& picture) { m_record.Picture = picture; }
void CAddresses::SetSendVideo(bool sendVideo) { m_record.SendVideo = sendVideo; }
void CAddresses::SetRecvVideo(bool recvVideo) { m_record.RecvVideo = recvVideo; }
void CAddresses::SetSendAudio(bool sendAudio) { m_record.SendAudio = sendAudio; }
void CAddresses::SetRecvAudio(bool recvAudio) { m_record.RecvAudio = recvAudio; }
void CAddresses::SetBandwidth(const std::string& bandwidth) { m_record.Bandwidth = bandwidth; }
