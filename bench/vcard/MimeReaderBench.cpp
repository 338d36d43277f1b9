#include "CardGenerator.h"
#include "vcard/MimeReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if VELMORA_HAVE_EVCARD
#include <libebook-contacts/libebook-contacts.h>
#endif

// Every allocation of the process is counted, so a parse can report what it allocates and what
// its cards keep. The size sits in a header in front of each block.
namespace {

std::size_t g_allocatedBytes = 0;
std::size_t g_liveBytes = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    g_allocatedBytes += size;
    g_liveBytes += size;
    return block + kHeader;
}

void Release(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    g_liveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

constexpr std::size_t kCards = 20000;

const std::string& CardFile() {
    static const std::string bytes = vcard_generator::GenerateCards(kCards);
    return bytes;
}

void SetThroughput(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["cards/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kCards),
                                                   benchmark::Counter::kIsRate);
}

// The reader's throughput: every card is built in full, handed out and deleted before the
// next, as a caller that deals with one card at a time does.
void BM_MimeReaderEveryCard(benchmark::State& state) {
    const std::string& bytes = CardFile();
    std::size_t built = 0;
    for (auto _ : state) {
        built = 0;
        const bool accepted = vcard::ParseMimeEach(
            bytes.data(), bytes.size(), [&built](std::unique_ptr<vcard::VCardObject> card) {
                benchmark::DoNotOptimize(card.get());
                ++built;
            });
        benchmark::DoNotOptimize(accepted);
    }
    if (built != kCards) state.SkipWithError("not every card was built");
    SetThroughput(state, bytes.size());
}
BENCHMARK(BM_MimeReaderEveryCard)->Unit(benchmark::kMillisecond);

// Every card built and kept until the parse ends (ParseMimeCards), then all deleted; the
// deletion is timed as well. Keeping 20,000 cards makes this case touch fresh memory.
void BM_MimeReaderAllCardsKept(benchmark::State& state) {
    const std::string& bytes = CardFile();
    std::size_t built = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<vcard::VCardObject>> cards;
        const bool accepted = vcard::ParseMimeCards(bytes.data(), bytes.size(), cards);
        benchmark::DoNotOptimize(accepted);
        benchmark::DoNotOptimize(cards.data());
        built = cards.size();
    }
    if (built != kCards) state.SkipWithError("not every card was built");
    SetThroughput(state, bytes.size());
}
BENCHMARK(BM_MimeReaderAllCardsKept)->Unit(benchmark::kMillisecond);

// ParseMime as the drop import calls it: only the first card is built, the others are read
// and checked. Not the reader's building throughput.
void BM_MimeReaderFirstCardOnly(benchmark::State& state) {
    const std::string& bytes = CardFile();
    for (auto _ : state) {
        std::unique_ptr<vcard::VCardObject> card;
        const bool accepted = vcard::ParseMime(bytes.data(), bytes.size(), card);
        benchmark::DoNotOptimize(accepted);
        benchmark::DoNotOptimize(card.get());
    }
    SetThroughput(state, bytes.size());
}
BENCHMARK(BM_MimeReaderFirstCardOnly)->Unit(benchmark::kMillisecond);

// The floor: one pass over the same buffer that only counts line ends.
void BM_CountLineEnds(benchmark::State& state) {
    const std::string& bytes = CardFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CountLineEnds)->Unit(benchmark::kMillisecond);

// The floor with memchr: one pass that hops from line end to line end.
void BM_LineScanMemchr(benchmark::State& state) {
    const std::string& bytes = CardFile();
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* at = bytes.data();
        const char* const end = at + bytes.size();
        while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            ++lines;
            at = static_cast<const char*>(found) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LineScanMemchr)->Unit(benchmark::kMillisecond);

#if VELMORA_HAVE_EVCARD
// The anchor: Evolution Data Server's EVCard reads one card from a string, so the file is cut
// at each "END:VCARD" line and every card handed to it on its own. EVCard parses only when
// first asked for its contents; asking for the attributes forces the parse.
// Hands each card of the file to `take` as a terminated string of its own.
template <typename TakeText>
std::size_t CutIntoCards(const std::string& bytes, std::string& one, TakeText take) {
    constexpr std::string_view kEnd = "END:VCARD";
    std::size_t cards = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(kEnd, start);
        if (end == std::string::npos) break;
        end = bytes.find('\n', end);
        end = end == std::string::npos ? bytes.size() : end + 1;
        one.assign(bytes, start, end - start);
        take(one.c_str());
        ++cards;
        start = end;
    }
    return cards;
}

template <typename TakeCard>
std::size_t ParseWithEvCard(const std::string& bytes, std::string& one, TakeCard take) {
    return CutIntoCards(bytes, one, [&take](const char* text) {
        EVCard* card = e_vcard_new_from_string(text);
        benchmark::DoNotOptimize(e_vcard_get_attributes(card));
        take(card);
    });
}

// What the EVCard rows spend on cutting the file into cards, not on EVCard itself.
void BM_EvCardCutOnly(benchmark::State& state) {
    const std::string& bytes = CardFile();
    std::string one;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CutIntoCards(bytes, one, [](const char* text) { benchmark::DoNotOptimize(text); }));
    }
    SetThroughput(state, bytes.size());
}
BENCHMARK(BM_EvCardCutOnly)->Unit(benchmark::kMillisecond);

void BM_EvCardEveryCard(benchmark::State& state) {
    const std::string& bytes = CardFile();
    std::string one;
    std::size_t built = 0;
    for (auto _ : state) {
        built = ParseWithEvCard(bytes, one, [](EVCard* card) { g_object_unref(card); });
    }
    if (built != kCards) state.SkipWithError("EVCard did not read every card");
    SetThroughput(state, bytes.size());
}
BENCHMARK(BM_EvCardEveryCard)->Unit(benchmark::kMillisecond);

void BM_EvCardAllCardsKept(benchmark::State& state) {
    const std::string& bytes = CardFile();
    std::string one;
    std::size_t built = 0;
    for (auto _ : state) {
        std::vector<EVCard*> cards;
        ParseWithEvCard(bytes, one, [&cards](EVCard* card) { cards.push_back(card); });
        built = cards.size();
        for (EVCard* card : cards) g_object_unref(card);
    }
    if (built != kCards) state.SkipWithError("EVCard did not read every card");
    SetThroughput(state, bytes.size());
}
BENCHMARK(BM_EvCardAllCardsKept)->Unit(benchmark::kMillisecond);
#else
void BM_EvCardSkipped(benchmark::State& state) {
    state.SkipWithError("EVCard rows skipped: built without libebook-contacts-1.2");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_EvCardSkipped)->Iterations(1);
#endif

// Memory per card: bytes allocated during a parse that keeps every card, and the bytes the
// kept cards hold, each divided by the number of cards.
void BM_MimeMemoryPerCard(benchmark::State& state) {
    const std::string& bytes = CardFile();
    double allocatedPerCard = 0;
    double keptPerCard = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<vcard::VCardObject>> cards;
        const std::size_t allocatedBefore = g_allocatedBytes;
        const std::size_t liveBefore = g_liveBytes;
        vcard::ParseMimeCards(bytes.data(), bytes.size(), cards);
        const std::size_t allocated = g_allocatedBytes - allocatedBefore;
        const std::size_t kept = g_liveBytes - liveBefore;
        const double count = static_cast<double>(std::max<std::size_t>(cards.size(), 1));
        allocatedPerCard = static_cast<double>(allocated) / count;
        keptPerCard = static_cast<double>(kept) / count;
        state.counters["cards"] = static_cast<double>(cards.size());
    }
    state.counters["allocated_bytes/card"] = allocatedPerCard;
    state.counters["kept_bytes/card"] = keptPerCard;
}
BENCHMARK(BM_MimeMemoryPerCard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

BENCHMARK_MAIN();
