// A drop of 1,000 one-card files on an address book of 100,000 entries: reading each file, both
// readers, the name, and adding the row and the list item, as the page does it.
#include "dialogs/CVCardDropImport.h"
#include "store/CAddresses.h"
#include "support/BookFiller.h"
#include "support/SortedAddressList.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100000;
constexpr int kFiles = 1000;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "drop import benchmark: %s failed\n", what);
        std::exit(1);
    }
}

// The book of kEntries rows, written in one transaction, and kFiles dropped files, half in the
// mime syntax and half in the msv syntax (which the mime files are offered to first).
struct DropFixture {
    testing_support::TempDir dir;
    std::string file = (dir / "address.mdb").string();
    std::vector<std::string> paths;

    DropFixture() {
        Check(CAddresses(file).OpenOrCreate(), "creating the book");
        Check(testing_support::FillBook(
                  file, kEntries,
                  [](int id) {
                      char name[32];
                      std::snprintf(name, sizeof name, "Entry %06d", (id * 7919) % kEntries);
                      return std::string(name);
                  },
                  "10.0.0.1"),
              "filling the book");

        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "Dropped Person " + std::to_string(i);
            const std::string card =
                i % 2 == 0 ? "BEGIN:VCARD\r\nFN:" + name + "\r\nN:Person;Dropped\r\nTEL;WORK:555 " +
                                 std::to_string(i) + "\r\nEMAIL;INTERNET:p" + std::to_string(i) +
                                 "@example.com\r\nEND:VCARD\r\n"
                           : "[vCard\nFN=" + name + "\nN=Person;Dropped\nT:WORK,VOICE=555 " +
                                 std::to_string(i) + "\n]\n";
            paths.push_back(dir.WriteFile("card" + std::to_string(i) + ".vcf", card).string());
        }
    }
};

// The import into a list that starts empty, so the figure is the import's own: files, readers,
// names and the store's rows. With `fullList` the list first holds the book's entries; the
// plain sorted list moves every item behind an insert, so that figure is mostly the list's.
void DropImport(benchmark::State& state, bool fullList) {
    DropFixture fixture;
    CAddresses store(fixture.file);
    Check(store.OpenOrCreate(), "opening the book");
    testing_support::SortedAddressList list;
    if (fullList) store.FillAddressList(list);
    for (auto _ : state) {
        const std::size_t added = vcard::CVCardDropImport(store, list).Import(fixture.paths);
        Check(added == static_cast<std::size_t>(kFiles), "importing every file");
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFiles),
                                                   benchmark::Counter::kIsRate);
}

void BM_DropImport(benchmark::State& state) { DropImport(state, false); }
void BM_DropImportIntoFullList(benchmark::State& state) { DropImport(state, true); }
BENCHMARK(BM_DropImport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DropImportIntoFullList)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
