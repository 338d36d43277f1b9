#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A statement prepared once and run many times with bound parameters. Engine failures raise
// CDatabaseException with the engine's message; a failed step leaves the statement reset, so it
// holds no lock.
class SqliteStatement {
  public:
    // How long a busy book is waited for before an operation fails: the connections' busy
    // timeout, and a read's wait for a log index its writer is still setting up.
    static constexpr int kBusyTimeoutMs = 3000;

    // Runs SQL of one or more statements without results; raises CDatabaseException.
    static void Execute(sqlite3* db, const char* sql);

    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1. An empty text is bound as NULL; text that is not valid UTF-8 is
    // taken as Windows-1252, so the database only ever holds UTF-8.
    void BindInteger(int index, std::int64_t value);
    void BindText(int index, std::string_view text);
    void BindNull(int index);
    // Bytes as they are, never NULL.
    void BindBlob(int index, std::string_view bytes);

    // Answers true when a row is ready, false when the statement has run to its end.
    bool Step();
    // Makes the statement ready to run again, with its parameters cleared.
    void Reset();

    // Columns count from 0; NULL reads as 0 or as empty text.
    std::int64_t ColumnInteger(int index) const;
    std::string ColumnText(int index) const;
    // The text without a copy, good until the next Step or Reset.
    std::string_view ColumnView(int index) const;

  private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_gaveRow = false;  // a row since the last Reset: a retry would give it again
};
