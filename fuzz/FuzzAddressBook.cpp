#include "OrderTakingList.h"
#include "ScratchFolder.h"
#include "SilentMessageBox.h"
#include "SortedAddressList.h"
#include "store/CAddresses.h"
#include "store/CDatabaseException.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// An address book of any bytes: opened, listed (in ID order and in the list order it keeps,
// which must agree), every entry read, and one entry added. The store may refuse the file or a
// row with its error, but nothing else may happen.
namespace {

// The file is sound and no two rows of Table1 have one ID, as a second connection reads it.
bool HasUniqueIds(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    bool unique = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT quick_check FROM pragma_quick_check) = 'ok' AND "
                               "(SELECT count(*) = count(DISTINCT \"ID\") AND count(\"ID\") = "
                               "count(*) FROM \"Table1\")",
                               -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            unique = sqlite3_column_int(count, 0) != 0;
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return unique;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentMessageBox boxes;
    static const ScratchFolder folder;
    std::filesystem::remove(folder / "address.mdb-wal");
    std::filesystem::remove(folder / "address.mdb-shm");
    std::filesystem::remove(folder / "address.mdb-journal");
    const auto file =
        folder.Write("address.mdb", std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        CAddresses store(file.string());
        if (!store.OpenOrCreate()) return 0;
        testing_support::SortedAddressList list;
        store.FillAddressList(list);
        // The list order the store makes and keeps gives what the sorted list holds, in a
        // sound book whose rows have IDs of their own (a damaged one reads as it may).
        testing_support::OrderTakingList ordered;
        store.FillAddressList(ordered);
        const auto shown = ordered.Shown();
        if (HasUniqueIds(file) && shown.size() != list.items.size()) __builtin_trap();
        for (std::size_t i = 0; HasUniqueIds(file) && i < shown.size(); ++i) {
            if (shown[i].first != list.items[i].text || shown[i].second != list.items[i].data)
                __builtin_trap();
        }
        for (const auto& item : list.items) {
            if (!store.SeekID(item.data)) continue;
            (void)store.GetName();
            (void)store.GetAddress();
            (void)store.GetConnectType();
            (void)store.GetNotes();
            (void)store.GetPicture();
        }
        store.NewRecord();
        store.SetName("Fuzz");
        store.SetAddress("10.0.0.1");
        store.SaveRecord();
    } catch (const CDatabaseException&) {
    }
    return 0;
}
