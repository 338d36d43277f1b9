/*
 * Fills a book through SQLite directly, with one prepared insert run once per row inside a single
 * transaction.
 */
#include "support/BookFiller.h"

#include <sqlite3.h>

namespace testing_support {

bool FillBook(const std::string& file, int count, const std::function<std::string(int)>& nameOf,
              const std::string& address) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle that needs closing.
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO Table1 (ID, Name, Address, \"Connect Type\") "
                                 "VALUES (?1, ?2, ?3, 'TCP/IP')",
                                 -1, &insert, nullptr) == SQLITE_OK;
    for (int id = 1; ok && id <= count; ++id) {
        const std::string name = nameOf(id);
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, address.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // The statement must be reset before it can take the next row's values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closing without a COMMIT rolls back, so a failed fill adds no rows.
    sqlite3_close(db);
    return ok;
}

}  // namespace testing_support
