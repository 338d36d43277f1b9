#include "store/CAddresses.h"

#include "platform/messagebox/MessageBox.h"
#include "resources/StringTable.h"
#include "store/CDatabaseException.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

constexpr const char* kDefaultName = "address.mdb";

// Messages in the engine's words for what the cursor itself detects.
constexpr const char* kNoCurrentRecord = "No current record.";
constexpr const char* kRecordDeleted = "Record is deleted.";
constexpr const char* kUpdateWithoutEdit = "Update or CancelUpdate without AddNew or Edit.";
constexpr const char* kNotOpen = "Object invalid or no longer set.";
constexpr const char* kNoFreeID = "No ID above the highest ID is left.";

// A busy file is waited for this long before the operation fails.
constexpr int kBusyTimeoutMs = 3000;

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

void Execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw CDatabaseException(message);
    }
}

std::string SingleText(sqlite3* db, const char* sql) {
    SqliteStatement statement(db, sql);
    return statement.Step() ? statement.ColumnText(0) : std::string();
}

// The read-only attribute: no write permission bit is set. Permission checks would not do, as
// they always pass for the superuser.
bool IsReadOnlyFile(const char* name) {
    struct stat status {};
    return ::stat(name, &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Anything that might be there counts as there: only a file known to be missing is created.
bool FileExists(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace

CAddresses::CAddresses(const std::string& path) : m_databaseName(path) {}

CAddresses::~CAddresses() { Close(); }

std::string CAddresses::GetDefaultDBName() const {
    if (!m_databaseName.empty()) return m_databaseName;
    if (IsReadOnlyFile(kDefaultName)) {
        platform::ShowMessageBox(resources::LoadString(resources::IDS_DATABASE_READ_ONLY),
                                 resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                                 platform::MB_OK, nullptr);
    }
    return kDefaultName;
}

bool CAddresses::OpenOrCreate() {
    m_owner.Check();
    const std::string name = GetDefaultDBName();
    if (!FileExists(name)) Create(name);
    try {
        if (m_db == nullptr) Connect(name, false);
        ValidateAndPrepare();
    } catch (const CDatabaseException& error) {
        Close();
        platform::ShowMessageBox(error.what(), "", platform::MB_ICONEXCLAMATION | platform::MB_OK);
        return false;
    }
    return true;
}

void CAddresses::Connect(const std::string& name, bool create) {
    // The store lives on one thread, so the connection needs no mutex of its own.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message =
            m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(SQLITE_CANTOPEN);
        Close();
        throw CDatabaseException(message);
    }
    // A double-quoted name that matches no column must be an error, not a string literal.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void CAddresses::Create(const std::string& name) {
    Connect(name, true);
    try {
        Execute(m_db, kCreateSchema);
    } catch (const CDatabaseException&) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        Close();
        // Leave no empty file behind, which the next start would refuse as not a database.
        std::error_code ignored;
        if (std::filesystem::file_size(name, ignored) == 0) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                std::filesystem::remove(name + suffix, ignored);
            }
        }
        throw;
    }
}

void CAddresses::ValidateAndPrepare() {
    // SQLite takes an empty file for an empty database and would write its schema into it; an
    // empty file is not an address book of ours, so it is refused and left alone.
    if (const char* file = sqlite3_db_filename(m_db, "main"); file != nullptr) {
        std::error_code error;
        if (std::filesystem::file_size(file, error) == 0 && !error) {
            throw CDatabaseException(sqlite3_errstr(SQLITE_NOTADB));
        }
    }
    // Nothing may be written to the file until it has proved to be an intact address book.
    Execute(m_db, "PRAGMA query_only = ON");
    SqliteStatement(m_db, kSelectColumns);
    if (SingleText(m_db, "PRAGMA quick_check(1)") != "ok") {
        throw CDatabaseException(sqlite3_errstr(SQLITE_CORRUPT));
    }
    Execute(m_db, "PRAGMA query_only = OFF");

    // WAL with synchronous=NORMAL: a commit survives a crash of the process at once and a loss
    // of power from the next checkpoint on, at a fraction of the cost of a flush per commit.
    // A file that only reads stays in its own journal mode.
    if (!sqlite3_db_readonly(m_db, "main")) {
        SingleText(m_db, "PRAGMA journal_mode = WAL");
    }
    Execute(m_db, "PRAGMA synchronous = NORMAL");
    // Reading through a memory map spares a system call per page on every seek.
    Execute(m_db, "PRAGMA mmap_size = 268435456");

    m_seek = SqliteStatement(m_db, kSeek);
    m_last = SqliteStatement(m_db, kLast);
    m_insert = SqliteStatement(m_db, kInsert);
    m_update = SqliteStatement(m_db, kUpdate);
    m_delete = SqliteStatement(m_db, kDelete);
    m_fill = SqliteStatement(m_db, kFill);
}

void CAddresses::Close() {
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
}

bool CAddresses::IsOpen() const { return m_db != nullptr; }

void CAddresses::RequireOpen() const {
    if (m_db == nullptr) throw CDatabaseException(kNotOpen);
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
    RequireOpen();
    if (m_mode == Mode::Browsing) throw CDatabaseException(kUpdateWithoutEdit);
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
    m_currentID = m_record.ID;
    m_hasCurrent = true;
    m_mode = Mode::Browsing;
    return true;
}

bool CAddresses::DeleteRecord() {
    m_owner.Check();
    RequireOpen();
    if (m_mode == Mode::Adding || !m_hasCurrent) throw CDatabaseException(kNoCurrentRecord);
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
    m_delete.BindInteger(1, m_currentID);
    m_delete.Step();
    m_delete.Reset();
    if (sqlite3_changes(m_db) == 0) throw CDatabaseException(kRecordDeleted);
    return true;
}

bool CAddresses::FillAddressList(AddressList& list) {
    m_owner.Check();
    RequireOpen();
    m_mode = Mode::Browsing;
    m_hasCurrent = false;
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
