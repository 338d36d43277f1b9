/*
 * Keeps a sorted copy of Table1's names inside the database, so that a list can be filled by
 * walking an index. Check tells the caller how to go on: InOrder permits Walk and IDsWithName at
 * once, Changed asks for ApplyChanges first, Unusable for Rebuild. Triggers collect the IDs of
 * touched rows, and UpdateRow settles one such ID at a time. The small statements run again and
 * again are kept as members and handed out by Prepared.
 */
#include "store/CListOrder.h"

#include "platform/text/Collation.h"
#include "store/AddressList.h"
#include "store/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// "Name" is ANY so that it keeps Table1's bytes as they are, whatever another program wrote.
constexpr const char* kCreateSchema = R"sql(
CREATE TABLE IF NOT EXISTS "List Order" ("ID" INTEGER PRIMARY KEY, "Key" BLOB NOT NULL,
  "Name" ANY) STRICT;
CREATE TABLE IF NOT EXISTS "List Order Changes" ("ID" INTEGER PRIMARY KEY) STRICT;
CREATE TABLE IF NOT EXISTS "List Order Collation" ("Collation" TEXT NOT NULL) STRICT;
CREATE TRIGGER IF NOT EXISTS "List Order Insert" AFTER INSERT ON "Table1" BEGIN
  INSERT OR IGNORE INTO "List Order Changes" ("ID") VALUES (NEW."ID");
END;
CREATE TRIGGER IF NOT EXISTS "List Order Update" AFTER UPDATE OF "ID", "Name" ON "Table1" BEGIN
  INSERT OR IGNORE INTO "List Order Changes" ("ID") VALUES (OLD."ID");
  INSERT OR IGNORE INTO "List Order Changes" ("ID") VALUES (NEW."ID");
END;
CREATE TRIGGER IF NOT EXISTS "List Order Delete" AFTER DELETE ON "Table1" BEGIN
  INSERT OR IGNORE INTO "List Order Changes" ("ID") VALUES (OLD."ID");
END;
)sql";
// The index is made after the rows, which is quicker than keeping it while they go in.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS \"List Order By Key\" ON \"List Order\" (\"Key\", \"ID\", "
    "\"Name\")";
constexpr const char* kSchemaObjects =
    "SELECT count(*) FROM sqlite_schema WHERE name IN ('List Order', 'List Order Changes', "
    "'List Order Collation', 'List Order Insert', 'List Order Update', 'List Order Delete', "
    "'List Order By Key')";
// Three tables, three triggers and one index. An object added to the list above must be counted
// here too, or HasSchema fails for every book.
constexpr int kSchemaObjectCount = 7;
// Table1's ID is its row id (INTEGER PRIMARY KEY), so no two rows share one: the order of
// key and ID is then the order a sort of the rows in ID order gives.
constexpr const char* kIdIsRowId =
    "SELECT (SELECT count(*) FROM pragma_table_info('Table1') WHERE pk > 0) = 1 AND "
    "(SELECT count(*) FROM pragma_table_info('Table1') WHERE name = 'ID' AND pk = 1 AND "
    "upper(type) = 'INTEGER') = 1 AND NOT EXISTS (SELECT 1 FROM pragma_index_list('Table1') "
    "WHERE origin = 'pk')";
constexpr const char* kCollation = "SELECT \"Collation\" FROM \"List Order Collation\"";
constexpr const char* kAnyChange = "SELECT EXISTS (SELECT 1 FROM \"List Order Changes\")";
constexpr const char* kChanges = "SELECT \"ID\" FROM \"List Order Changes\"";
constexpr const char* kRow = "SELECT \"Name\" FROM \"Table1\" WHERE \"ID\" = ?1";
constexpr const char* kRows = "SELECT \"ID\", \"Name\" FROM \"Table1\" ORDER BY \"ID\"";
constexpr const char* kPut =
    "INSERT OR REPLACE INTO \"List Order\" (\"ID\", \"Key\", \"Name\") VALUES (?1, ?2, ?3)";
constexpr const char* kRemove = "DELETE FROM \"List Order\" WHERE \"ID\" = ?1";
constexpr const char* kForget = "DELETE FROM \"List Order Changes\" WHERE \"ID\" = ?1";
// INDEXED BY makes the preparation fail when the index is missing, instead of falling back to a
// scan, so this needs a schema that HasSchema accepts.
constexpr const char* kNamed =
    "SELECT \"ID\" FROM \"List Order\" INDEXED BY \"List Order By Key\" WHERE \"Key\" = ?1 "
    "ORDER BY \"Key\", \"ID\"";
// The index carries Name besides Key and ID, so the walk reads the index alone, with no sort and
// no lookup in the table.
constexpr const char* kWalk =
    "SELECT \"Name\", \"ID\" FROM \"List Order\" INDEXED BY \"List Order By Key\" ORDER BY "
    "\"Key\", \"ID\"";

// More changed rows than this are made again with all the others.
constexpr std::size_t kRebuildAbove = 4096;

// Keys for many names at once, on several threads (each has a collator of its own).
std::vector<std::string> KeysOf(const std::vector<std::string>& names) {
    std::vector<std::string> keys(names.size());
    constexpr std::size_t kPerThread = 16384;
    // One thread for each full 16384 names, from 1 up to the number of cores and at most 8: 40000
    // names give 2. The inner max covers hardware_concurrency returning 0, which would put the
    // upper bound below the lower.
    const std::size_t threads =
        std::clamp<std::size_t>(names.size() / kPerThread, 1,
                                std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    // Rounded up so that no name is left over: 40001 names on 2 threads give shares of 20001 and
    // 20000.
    const std::size_t share = (names.size() + threads - 1) / threads;
    // Each call writes only its own range of a vector that already has its full size, so the
    // threads need no lock.
    const auto work = [&](std::size_t begin) {
        const std::size_t end = std::min(names.size(), begin + share);
        for (std::size_t i = begin; i < end; ++i) keys[i] = platform::text::CollationKey(names[i]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, t * share);
    // The calling thread takes the first share itself; the helpers start at the second.
    work(0);
    for (std::thread& helper : helpers) helper.join();
    return keys;
}

}  // namespace

CListOrder::CListOrder(sqlite3* db) : m_db(db) {}

// The reference is to the one kept statement, so two uses of the same member must not overlap. The
// reset lets a statement start over even if an exception left its last use halfway.
SqliteStatement& CListOrder::Prepared(std::optional<SqliteStatement>& statement, const char* sql) {
    if (!statement) statement.emplace(m_db, sql);
    statement->Reset();
    return *statement;
}

const std::string& CListOrder::Collation() {
    // Made when first needed: a save into a book that keeps no order needs no collator.
    if (m_collation.empty()) m_collation = platform::text::CollationIdentity();
    return m_collation;
}

bool CListOrder::HasSchema() {
    SqliteStatement& objects = Prepared(m_schema, kSchemaObjects);
    const bool has = objects.Step() && objects.ColumnInteger(0) == kSchemaObjectCount;
    // A SELECT left on a row keeps its read open on the connection, so it is reset as soon as the
    // answer is taken.
    objects.Reset();
    return has;
}

bool CListOrder::IsUserCollation() {
    SqliteStatement& collation = Prepared(m_collationOf, kCollation);
    // Compared before the reset, because a column's text does not outlive the row it was read
    // from. No row at all counts as another collation.
    const bool same = collation.Step() && collation.ColumnView(0) == Collation();
    collation.Reset();
    return same;
}

bool CListOrder::SuitsTable1() {
    SqliteStatement& suits = Prepared(m_suits, kIdIsRowId);
    const bool rowId = suits.Step() && suits.ColumnInteger(0) != 0;
    suits.Reset();
    return rowId;
}

CListOrder::State CListOrder::Check() {
    // The schema is tested first: the queries after it name tables that may not exist, and
    // preparing them would then fail.
    if (!HasSchema() || !IsUserCollation()) return State::Unusable;
    SqliteStatement& any = Prepared(m_anyChange, kAnyChange);
    const bool changed = any.Step() && any.ColumnInteger(0) != 0;
    any.Reset();
    return changed ? State::Changed : State::InOrder;
}

// A note says only that a row was touched, not how, so the row's present state in Table1 decides:
// found, its key is put or replaced; gone, its key is removed. Doing the same ID twice therefore
// does no harm.
void CListOrder::UpdateRow(std::int32_t id) {
    SqliteStatement& row = Prepared(m_row, kRow);
    row.BindInteger(1, id);
    const bool present = row.Step();
    const std::string name(present ? row.ColumnView(0) : std::string_view());
    row.Reset();
    if (present) {
        SqliteStatement& put = Prepared(m_put, kPut);
        put.BindInteger(1, id);
        // Key is bound as a blob here and in IDsWithName alike: SQLite compares blobs byte by
        // byte, and a text never equals a blob.
        put.BindBlob(2, platform::text::CollationKey(name));
        put.BindBlob(3, name);
        put.Step();
        put.Reset();
    } else {
        SqliteStatement& remove = Prepared(m_remove, kRemove);
        remove.BindInteger(1, id);
        remove.Step();
        remove.Reset();
    }
    SqliteStatement& forget = Prepared(m_forget, kForget);
    forget.BindInteger(1, id);
    forget.Step();
    forget.Reset();
}

void CListOrder::ApplyChanges() {
    // The IDs are all read before any is handled, since UpdateRow deletes from the very table this
    // query walks.
    std::vector<std::int32_t> ids;
    {
        SqliteStatement changes(m_db, kChanges);
        while (changes.Step()) ids.push_back(static_cast<std::int32_t>(changes.ColumnInteger(0)));
    }
    // Many changed rows are quicker made again all at once, with their keys on every core.
    if (ids.size() > kRebuildAbove) {
        Rebuild();
        return;
    }
    for (const std::int32_t id : ids) UpdateRow(id);
}

void CListOrder::RowChanged(std::int32_t id) {
    // Only this ID is settled. Rows noted by another program stay noted, so Check may still answer
    // Changed afterwards.
    if (HasSchema() && IsUserCollation()) UpdateRow(id);
}

void CListOrder::Rebuild() {
    SqliteStatement::Execute(m_db, kCreateSchema);
    SqliteStatement::Execute(m_db, "DROP INDEX IF EXISTS \"List Order By Key\"");
    SqliteStatement::Execute(m_db, "DELETE FROM \"List Order\"");
    // The notes can go because every row is read afresh below. That holds only inside one write
    // transaction, where no other writer can change a row in between.
    SqliteStatement::Execute(m_db, "DELETE FROM \"List Order Changes\"");
    SqliteStatement::Execute(m_db, "DELETE FROM \"List Order Collation\"");
    std::vector<std::int32_t> ids;
    std::vector<std::string> names;
    {
        SqliteStatement rows(m_db, kRows);
        while (rows.Step()) {
            ids.push_back(static_cast<std::int32_t>(rows.ColumnInteger(0)));
            names.emplace_back(rows.ColumnView(1));
        }
    }
    // The keys stand in the order of the names, so one index i serves ids, keys and names below.
    const std::vector<std::string> keys = KeysOf(names);
    SqliteStatement put(m_db, kPut);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        put.BindInteger(1, ids[i]);
        put.BindBlob(2, keys[i]);
        put.BindBlob(3, names[i]);
        put.Step();
        put.Reset();
    }
    SqliteStatement::Execute(m_db, kCreateIndex);
    // The old row was deleted above, so the table holds exactly one, and IsUserCollation need read
    // only the first.
    SqliteStatement collation(m_db, "INSERT INTO \"List Order Collation\" VALUES (?1)");
    collation.BindText(1, Collation());
    collation.Step();
}

std::vector<std::int32_t> CListOrder::IDsWithName(std::string_view name) {
    SqliteStatement& named = Prepared(m_named, kNamed);
    // The name is turned into a key the same way as the stored ones, so names the collation holds
    // equal are found even if their bytes differ.
    named.BindBlob(1, platform::text::CollationKey(name));
    std::vector<std::int32_t> ids;
    while (named.Step()) ids.push_back(static_cast<std::int32_t>(named.ColumnInteger(0)));
    named.Reset();
    return ids;
}

void CListOrder::Walk(AddressList& list) {
    SqliteStatement walk(m_db, kWalk);
    // The text handed over is a view into the current row, good only until the next step; a list
    // must copy what it keeps.
    while (walk.Step())
        list.AddItem(walk.ColumnView(0), static_cast<std::int32_t>(walk.ColumnInteger(1)));
}
