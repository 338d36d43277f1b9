/*
 * Wraps one prepared SQLite statement. A run binds parameters, calls Step until it answers false
 * while reading columns in between, and calls Reset before the next run. The object owns the
 * statement and finalizes it, while the connection is only borrowed and has to stay open as long
 * as the statement is used. Step is where failures of a run surface, as exceptions, after it has
 * reset the statement.
 */
#include "store/SqliteStatement.h"

#include "platform/text/Utf8.h"
#include "store/CDatabaseException.h"
#include "store/CRefusedChangeException.h"

#include <sqlite3.h>

#include <utility>

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : m_db(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_statement, nullptr) != SQLITE_OK) {
        // Copied before the finalize, since the engine's message buffer may change with the next
        // call on the connection.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw CDatabaseException(message);
    }
}

void SqliteStatement::Execute(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied first because the engine allocated it and it has to be freed
        // before the throw.
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw CDatabaseException(message);
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

// The source is left with null pointers, and finalizing a null statement does nothing, so its
// destructor does no harm.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_gaveRow(std::exchange(other.m_gaveRow, false)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_gaveRow = std::exchange(other.m_gaveRow, false);
    }
    return *this;
}

void SqliteStatement::BindInteger(int index, std::int64_t value) {
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::BindText(int index, std::string_view text) {
    if (text.empty()) {
        BindNull(index);
        return;
    }
    // Valid UTF-8, the common case, is bound without a copy of its own.
    std::string converted;
    if (!platform::text::IsValidUtf8(text)) {
        converted = platform::text::FromWindows1252(text);
        text = converted;
    }
    // SQLITE_TRANSIENT makes the engine take its own copy: `converted` dies on return, and the
    // caller's text may be gone before Step.
    sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

void SqliteStatement::BindNull(int index) { sqlite3_bind_null(m_statement, index); }

void SqliteStatement::BindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

bool SqliteStatement::Step() {
    int result = sqlite3_step(m_statement);
    // A reader who may not write the shared memory cannot set up the log's index while its
    // writer is still doing so (the writer reopening the book): that passes, like a busy lock,
    // so a read that has given no row yet starts again, for as long as a lock is waited for.
    for (int waited = 0; !m_gaveRow && waited < kBusyTimeoutMs &&
                         (sqlite3_extended_errcode(m_db) == SQLITE_READONLY_RECOVERY ||
                          sqlite3_extended_errcode(m_db) == SQLITE_READONLY_CANTINIT) &&
                         result != SQLITE_ROW && result != SQLITE_DONE;
         ++waited) {
        // A reset keeps the bound parameters, so the retry runs the same query. With 1 ms of sleep
        // for each turn, kBusyTimeoutMs bounds the wait at 3000 turns, about three seconds. Once a
        // row has been given this loop is skipped, because starting again would repeat rows.
        sqlite3_reset(m_statement);
        sqlite3_sleep(1);
        result = sqlite3_step(m_statement);
    }
    if (result == SQLITE_ROW) {
        m_gaveRow = true;
        return true;
    }
    if (result == SQLITE_DONE) return false;
    // Message and code are taken before Reset, whose engine calls may replace them.
    const std::string message = sqlite3_errmsg(m_db);
    const int code = sqlite3_extended_errcode(m_db);
    Reset();
    // A violated CHECK constraint gets its own exception type, so callers can tell a refused value
    // from a failure of the engine.
    if (code == SQLITE_CONSTRAINT_CHECK) throw CRefusedChangeException(message);
    throw CDatabaseException(message);
}

// Clearing the bindings makes a parameter that is not bound for the next run read as NULL instead
// of keeping the last run's value.
void SqliteStatement::Reset() {
    m_gaveRow = false;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::int64_t SqliteStatement::ColumnInteger(int index) const {
    return sqlite3_column_int64(m_statement, index);
}

std::string SqliteStatement::ColumnText(int index) const { return std::string(ColumnView(index)); }

std::string_view SqliteStatement::ColumnView(int index) const {
    // The text is asked for before its length: this call may convert the value, and the byte count
    // is that of the converted text.
    const auto* text = sqlite3_column_text(m_statement, index);
    if (text == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
}
