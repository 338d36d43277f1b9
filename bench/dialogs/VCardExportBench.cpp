// `velmora-host export` of a book of 100,000 entries, as a user waits for it: opening the book,
// every entry's card (a note each, and a 4 KB PNG picture for every tenth) and writing the file.
#include "dialogs/CVCardExport.h"
#include "platform/files/AtomicFile.h"
#include "store/CAddresses.h"
#include "support/BookFiller.h"
#include "support/TempDir.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Both the number of rows filled and the number AppendBook must answer, so an export that misses
// entries ends the run instead of giving a shorter time.
constexpr int kEntries = 100000;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "export benchmark: %s failed\n", what);
        std::exit(1);
    }
}

struct ExportFixture {
    // Declared before the file path, whose initializer reads it: members are initialized in order
    // of declaration.
    testing_support::TempDir dir;
    std::string file = (dir / "address.mdb").string();

    explicit ExportFixture(bool withPictures) {
        // The temporary store is destroyed at the end of this statement, before the file is opened
        // again by its path.
        Check(CAddresses(file).OpenOrCreate(), "creating the book");
        Check(testing_support::FillBook(
                  file, kEntries,
                  [](int id) { return "J\xc3\xbcrgen M\xc3\xbcller " + std::to_string(id); },
                  "juergen.mueller@example.com"),
              "filling the book");
        // Eight signature bytes, then 4,088 bytes of filler up to 4,096: the file has a PNG's
        // start and size but no image data.
        std::string png("\x89PNG\r\n\x1a\n", 8);
        png.resize(4096, 'p');
        dir.WriteFile("picture.png", png);
        sqlite3* db = nullptr;
        Check(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "opening the book to update it");
        // The note holds a line break, a semicolon and commas, which vCard text must escape. The
        // CASE has no ELSE, so ID 10 gets the picture's path and ID 11 gets NULL.
        const std::string sql =
            std::string("UPDATE Table1 SET Notes = 'Met at the fair;\nask about the order, ") +
            "and call back on Monday.'" +
            (withPictures ? ", Picture = CASE WHEN ID % 10 = 0 THEN '" +
                                (dir / "picture.png").string() + "' END"
                          : std::string()) +
            ";";
        Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK,
              "adding notes and pictures");
        sqlite3_close(db);
    }
};

void Export(benchmark::State& state, bool withPictures) {
    ExportFixture fixture(withPictures);
    const std::string out = (fixture.dir / "book.vcf").string();
    // The fixture is built before the loop and so is not timed; each pass opens the book anew.
    for (auto _ : state) {
        CAddresses store(fixture.file);
        Check(store.OpenOrCreate(), "opening the book");
        vcard::CVCardExport exporter(store, vcard::VCardWriter::Version::V3_0);
        std::string cards;
        Check(exporter.AppendBook(cards) == static_cast<std::size_t>(kEntries), "every entry");
        Check(platform::WriteFileAtomically(out, cards), "writing the file");
        // Assigned, not added up, so the counter shows the size from the last pass.
        state.counters["MB"] = static_cast<double>(cards.size()) / 1e6;
    }
}

void BM_ExportBook(benchmark::State& state) { Export(state, false); }
void BM_ExportBookWithPictures(benchmark::State& state) { Export(state, true); }
BENCHMARK(BM_ExportBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportBookWithPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
