/*
 * Plants a trigger in a database file through a separate connection; it is stored in the file's
 * schema, so it goes on refusing inserts after that connection closes.
 */
#include "support/StoreFaults.h"

#include <sqlite3.h>

namespace testing_support {

bool RefuseInserts(const std::string& file, const std::string& message, const std::string& name) {
    sqlite3* other = nullptr;
    if (sqlite3_open(file.c_str(), &other) != SQLITE_OK) {
        // A failed open can still leave a handle that must be closed.
        sqlite3_close(other);
        return false;
    }
    // %Q quotes the text and doubles its apostrophes, so it stays one literal.
    char* sql = name.empty() ? sqlite3_mprintf(
                                   "CREATE TRIGGER refuse BEFORE INSERT ON Table1 "
                                   "BEGIN SELECT RAISE(ABORT, %Q); END",
                                   message.c_str())
                             : sqlite3_mprintf(
                                   "CREATE TRIGGER refuse BEFORE INSERT ON Table1 "
                                   "WHEN NEW.Name = %Q BEGIN SELECT RAISE(ABORT, %Q); END",
                                   name.c_str(), message.c_str());
    const int rc = sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
    sqlite3_free(sql);
    sqlite3_close(other);
    return rc == SQLITE_OK;
}

}  // namespace testing_support
