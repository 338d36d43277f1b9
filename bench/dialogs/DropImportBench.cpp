// A drop of 1,000 one-card files on an address book of 100,000 entries: reading each file, both
// readers, the entry's fields, and adding the row and the list item, as the page does it; and
// the same drop of phone cards that each carry a 20 KB photo, saved to pictures/.
#include "dialogs/CVCardDropImport.h"
#include "store/CAddresses.h"
#include "support/Base64Text.h"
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

    // With `photos`, every file is a vCard 3.0 card as a phone writes it, with a 20 KB JPEG
    // photo in folded base64.
    explicit DropFixture(bool photos = false) : m_photos(photos) {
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

        WriteFiles(0);
    }

    // The files of one round: names of their own, so that no card is one the book already
    // holds from an earlier round.
    void WriteFiles(int round) {
        paths.clear();
        if (m_photos) {
            WritePhotoCards(round);
            return;
        }
        for (int i = 0; i < kFiles; ++i) {
            const std::string name =
                "Dropped Person " + std::to_string(i) + " " + std::to_string(round);
            const std::string card =
                i % 2 == 0 ? "BEGIN:VCARD\r\nFN:" + name + "\r\nN:Person;Dropped\r\nTEL;WORK:555 " +
                                 std::to_string(i) + "\r\nEMAIL;INTERNET:p" + std::to_string(i) +
                                 "@example.com\r\nEND:VCARD\r\n"
                           : "[vCard\nFN=" + name + "\nN=Person;Dropped\nT:WORK,VOICE=555 " +
                                 std::to_string(i) + "\n]\n";
            paths.push_back(dir.WriteFile("card" + std::to_string(i) + ".vcf", card).string());
        }
    }

    void WritePhotoCards(int round) {
        std::string jpeg = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
        unsigned seed = 1;
        while (jpeg.size() < 20 * 1024) {
            seed = seed * 1103515245u + 12345u;
            jpeg += static_cast<char>(seed >> 16);
        }
        const std::string base64 = testing_support::Base64Text(jpeg);
        std::string folded;
        for (std::size_t at = 0; at < base64.size(); at += 74) {
            if (at > 0) folded += "\r\n ";
            folded += base64.substr(at, 74);
        }
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i) + " " + std::to_string(round);
            const std::string card =
                "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;Dropped " + n +
                ";;;\r\nFN:Dropped Person " + n + "\r\nTEL;TYPE=CELL,pref:555 " + n +
                "\r\nEMAIL;TYPE=INTERNET:p" + n +
                "@example.com\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + folded + "\r\nEND:VCARD\r\n";
            paths.push_back(dir.WriteFile("photo" + std::to_string(i) + ".vcf", card).string());
        }
    }

  private:
    bool m_photos;
};

// The import into a list that starts empty, so the figure is the import's own: files, readers,
// names and the store's rows. With `fullList` the list first holds the book's entries; the
// plain sorted list moves every item behind an insert, so that figure is mostly the list's.
void DropImport(benchmark::State& state, bool fullList, bool photos = false) {
    DropFixture fixture(photos);
    CAddresses store(fixture.file);
    Check(store.OpenOrCreate(), "opening the book");
    testing_support::SortedAddressList list;
    if (fullList) store.FillAddressList(list);
    int round = 0;
    for (auto _ : state) {
        if (round > 0) {
            state.PauseTiming();
            fixture.WriteFiles(round);
            state.ResumeTiming();
        }
        ++round;
        const std::size_t added = vcard::CVCardDropImport(store, list).Import(fixture.paths);
        Check(added == static_cast<std::size_t>(kFiles), "importing every file");
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFiles),
                                                   benchmark::Counter::kIsRate);
}

void BM_DropImport(benchmark::State& state) { DropImport(state, false); }
void BM_DropImportIntoFullList(benchmark::State& state) { DropImport(state, true); }
void BM_DropImportWithPhotos(benchmark::State& state) { DropImport(state, false, true); }
BENCHMARK(BM_DropImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DropImportWithPhotos)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DropImportIntoFullList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
