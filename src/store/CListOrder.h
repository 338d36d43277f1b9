#pragma once

#include "store/SqliteStatement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AddressList;
struct sqlite3;

// The book's names in the address list's order, kept in the book beside Table1 (which stays as
// it is) so that a list is filled in its order without sorting at open: "List Order" holds each
// row's Name and collation key, indexed by key and ID, and "List Order Collation" names the
// collation the keys were made for. Triggers on Table1, plain SQL that every program runs, note
// in "List Order Changes" the ID of every row anyone adds, changes or removes; the store brings
// its own changes up to date in the transaction that makes them, and another program's at the
// next fill. Keys made for another locale or another ICU are made again by a writer; a reader
// who may not write, or whose collation is not the keys', sorts in memory instead.
class CListOrder {
  public:
    enum class State {
        InOrder,   // every row's key is there, for the user's collation
        Changed,   // some rows changed since (their IDs are noted)
        Unusable,  // no tables, triggers missing, or keys of another collation
    };

    // Works on the connection `db` for as long as it lives.
    explicit CListOrder(sqlite3* db);

    // Whether Table1 is one a list order can be kept for: its IDs are its row ids, never two
    // the same. Another program's Table1 of another shape is sorted in memory.
    bool SuitsTable1();
    State Check();
    // Writers only, inside a write transaction. Brings the noted rows up to date.
    void ApplyChanges();
    // Writers only, inside a write transaction: creates what is missing and makes every key.
    void Rebuild();
    // Within the transaction that changed the row `id` (added, edited or deleted): its key is
    // made again, when the keys are of the user's collation; otherwise the note stays for a
    // writer whose they are.
    void RowChanged(std::int32_t id);

    // Adds every row's Name and ID to the list in list order (key, then ID).
    void Walk(AddressList& list);
    // The IDs of the rows whose Name has the collation key of `name` (the same name in the
    // user's collation), in ID order, from the index of keys.
    std::vector<std::int32_t> IDsWithName(std::string_view name);

  private:
    const std::string& Collation();
    bool HasSchema();
    bool IsUserCollation();
    void UpdateRow(std::int32_t id);
    // A statement prepared at its first use and kept, as a save runs the same few each time.
    SqliteStatement& Prepared(std::optional<SqliteStatement>& statement, const char* sql);

    sqlite3* m_db;
    std::string m_collation;
    std::optional<SqliteStatement> m_suits;
    std::optional<SqliteStatement> m_schema;
    std::optional<SqliteStatement> m_collationOf;
    std::optional<SqliteStatement> m_anyChange;
    std::optional<SqliteStatement> m_row;
    std::optional<SqliteStatement> m_put;
    std::optional<SqliteStatement> m_remove;
    std::optional<SqliteStatement> m_forget;
    std::optional<SqliteStatement> m_named;
};
