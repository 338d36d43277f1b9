#include <benchmark/benchmark.h>

#include "settings/SettingsFile.h"
#include "store/CAddresses.h"
#include "store/CWriteTransaction.h"
#include "store/CollectingAddressList.h"
#include "support/BookFiller.h"
#include "support/SortedAddressList.h"
#include "support/TempDir.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

// One address book of kRows rows, "Name 000001" ... in ID order, built once for every benchmark.
struct Book {
    testing_support::TempDir dir;
    std::unique_ptr<CAddresses> store;

    Book() {
        const auto file = (dir / "address.mdb").string();
        store = std::make_unique<CAddresses>(file);
        store->OpenOrCreate();
        store.reset();
        const bool filled = testing_support::FillBook(
            file, kRows,
            [](int id) {
                char name[32];
                std::snprintf(name, sizeof name, "Name %06d", id);
                return std::string(name);
            },
            "someone@ils.example");
        if (!filled) {
            std::fprintf(stderr, "store benchmark: filling the book failed\n");
            std::exit(1);
        }
        store = std::make_unique<CAddresses>(file);
        store->OpenOrCreate();
        // Shown once, so the book keeps its list order from now on.
        CollectingAddressList first(true);
        store->FillAddressList(first);
        if (!first.inOrder) {
            std::fprintf(stderr, "store benchmark: the book keeps no list order\n");
            std::exit(1);
        }
    }
};

Book& SharedBook() {
    static Book book;
    return book;
}

void BM_FillAddressListSorted(benchmark::State& state) {
    CAddresses& store = *SharedBook().store;
    for (auto _ : state) {
        testing_support::SortedAddressList list;
        store.FillAddressList(list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillAddressListSorted)->Unit(benchmark::kMillisecond);

void BM_FillAddressListAppending(benchmark::State& state) {
    CAddresses& store = *SharedBook().store;
    for (auto _ : state) {
        CollectingAddressList list;
        store.FillAddressList(list);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillAddressListAppending)->Unit(benchmark::kMillisecond);

// The sorted fill as the page meets it: every row in list order, from the order the book keeps.
void BM_FillAddressListInListOrder(benchmark::State& state) {
    CAddresses& store = *SharedBook().store;
    for (auto _ : state) {
        CollectingAddressList list(true);
        store.FillAddressList(list);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillAddressListInListOrder)->Unit(benchmark::kMillisecond);

// Its anchor: bare SQLite reading the same rows in the same order into the same list of names
// and IDs, on a connection of its own opened as the store opens its own (no mutex).
void BM_RawSqliteSameRowsSameOrder(benchmark::State& state) {
    const auto file = (SharedBook().dir / "address.mdb").string();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT \"Name\", \"ID\" FROM \"List Order\" INDEXED BY "
                       "\"List Order By Key\" ORDER BY \"Key\", \"ID\"",
                       -1, &rows, nullptr);
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::int32_t>> items;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            items.emplace_back(
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                            static_cast<std::size_t>(sqlite3_column_bytes(rows, 0))),
                static_cast<std::int32_t>(sqlite3_column_int64(rows, 1)));
        }
        sqlite3_reset(rows);
        benchmark::DoNotOptimize(items.data());
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSqliteSameRowsSameOrder)->Unit(benchmark::kMillisecond);

void BM_SeekID(benchmark::State& state) {
    CAddresses& store = *SharedBook().store;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> ids(1, kRows);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.SeekID(ids(random)));
    }
}
BENCHMARK(BM_SeekID)->Unit(benchmark::kMicrosecond);

void BM_GetNextFreeID(benchmark::State& state) {
    CAddresses& store = *SharedBook().store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.GetNextFreeID());
    }
}
BENCHMARK(BM_GetNextFreeID)->Unit(benchmark::kMicrosecond);

// Opening checks the header, the page count and the columns before anything may write to it.
void BM_OpenExisting(benchmark::State& state) {
    const auto file = (SharedBook().dir / "address.mdb").string();
    for (auto _ : state) {
        CAddresses store(file);
        benchmark::DoNotOptimize(store.OpenOrCreate());
    }
}
BENCHMARK(BM_OpenExisting)->Unit(benchmark::kMillisecond);

// One committed row per add, flushed to disk before it returns, as AddUser and the pages add
// them; the rate is by the wall clock, as the user waits for the disk.
void BM_AddRowDurably(benchmark::State& state) {
    testing_support::TempDir dir;
    CAddresses store((dir / "address.mdb").string());
    store.OpenOrCreate();
    for (auto _ : state) {
        CWriteTransaction transaction(store);
        const std::int32_t id = store.GetNextFreeID();
        store.NewRecord();
        store.SetID(id);
        store.SetName("Someone");
        store.SetAddress("someone@ils.example");
        store.SetConnectType("TCP/IP");
        store.SaveRecord();
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddRowDurably)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Rows added in one transaction, as an import adds them: what each save costs besides the disk,
// on a book that keeps its list order (argument 1) and on one that does not yet (0).
void BM_AddRowsInOneTransaction(benchmark::State& state) {
    testing_support::TempDir dir;
    CAddresses store((dir / "address.mdb").string());
    store.OpenOrCreate();
    if (state.range(0) != 0) {
        CollectingAddressList first(true);
        store.FillAddressList(first);
    }
    for (auto _ : state) {
        CWriteTransaction transaction(store);
        for (int i = 0; i < 1000; ++i) {
            const std::int32_t id = store.GetNextFreeID();
            store.NewRecord();
            store.SetID(id);
            store.SetName("Someone " + std::to_string(id));
            store.SetAddress("someone@ils.example");
            store.SetConnectType("TCP/IP");
            store.SaveRecord();
        }
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AddRowsInOneTransaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSettingFrom200Lines(benchmark::State& state) {
    testing_support::TempDir dir;
    ::setenv("VELMORA_CONFIG_DIR", dir.Path().c_str(), 1);
    std::string ini;
    for (int section = 0; section < 4; ++section) {
        ini += "[Section" + std::to_string(section) + "]\r\n";
        for (int key = 0; key < 45; ++key) {
            ini += "Key" + std::to_string(key) + "=value number " + std::to_string(key) + "\r\n";
        }
    }
    ini += "[Mirabold_Server]\r\n";
    for (int key = 0; key < 14; ++key) ini += "Other" + std::to_string(key) + "=x\r\n";
    ini += "X_Position=640\r\n";
    dir.WriteFile("Uls.ini", ini);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SettingsFile::ReadXPosition());
    }
    ::unsetenv("VELMORA_CONFIG_DIR");
}
BENCHMARK(BM_ReadSettingFrom200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
