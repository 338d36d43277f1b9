// The heap that reading a dropped file's entry takes at its peak, as a multiple of the
// file's size, for files shaped as exporters write them and as a hostile file would be. Every
// allocation of this program is counted, so the figure is the readers' whole working set.
#include "CardGenerator.h"
#include "RecordingMessageBox.h"
#include "vcard/CardBudget.h"
#include "vcard/VCardEntryReader.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(std::size_t bytes) {
    void* at = std::malloc(bytes == 0 ? 1 : bytes);
    if (!at) throw std::bad_alloc();
    const std::size_t live = g_live += malloc_usable_size(at);
    std::size_t peak = g_peak;
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return at;
}

void Uncounted(void* at) noexcept {
    if (!at) return;
    g_live -= malloc_usable_size(at);
    std::free(at);
}

}  // namespace

void* operator new(std::size_t bytes) { return Counted(bytes); }
void* operator new[](std::size_t bytes) { return Counted(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return Counted(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
    return operator new(bytes, tag);
}
void operator delete(void* at, const std::nothrow_t&) noexcept { Uncounted(at); }
void operator delete[](void* at, const std::nothrow_t&) noexcept { Uncounted(at); }
void operator delete(void* at) noexcept { Uncounted(at); }
void operator delete[](void* at) noexcept { Uncounted(at); }
void operator delete(void* at, std::size_t) noexcept { Uncounted(at); }
void operator delete[](void* at, std::size_t) noexcept { Uncounted(at); }

namespace {

constexpr std::size_t kSize = 4 * 1024 * 1024;

// `unit` repeated until the text between `head` and `tail` is about kSize bytes.
std::string Repeated(const std::string& head, const std::string& unit, const std::string& tail) {
    std::string text = head;
    text.reserve(kSize + head.size() + tail.size() + unit.size());
    while (text.size() < kSize) text += unit;
    return text + tail;
}

std::optional<std::string> ReadName(const std::string& bytes, bool* tooLarge = nullptr) {
    try {
        const auto entry = vcard::VCardEntryReader::Read(bytes);
        return entry ? std::optional<std::string>(entry->name) : std::nullopt;
    } catch (const vcard::CardTooLarge&) {
        if (tooLarge) *tooLarge = true;
        return std::nullopt;
    }
}

struct Shape {
    const char* title;
    std::string bytes;
    const char* name;  // null: refused as too large to build
};

TEST(ReaderMemoryTest, PeakHeapStaysASmallMultipleOfTheFile) {
    testing_support::RecordingMessageBox boxes;
    const std::string mimeHead = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Big\r\n";
    const std::string mimeTail = "END:VCARD\r\n";
    const std::string msvCard =
        "[vCard\nFN=Anna Berg\nN=Berg;Anna\nT:WORK,VOICE=+49 30 555 1000\nA:HOME=;;Hauptstrasse "
        "1;Berlin;;10115;Germany\nEMAIL:INTERNET=anna@example.com\nNOTE=Met at the fair.\n]\n";
    const Shape shapes[] = {
        {"many mime cards", vcard_generator::GenerateCards(kSize / 480), "Anna Berg"},
        {"many msv cards", Repeated("", msvCard, ""), "Anna Berg"},
        {"one long quoted-printable note",
         Repeated(mimeHead + "NOTE;ENCODING=QUOTED-PRINTABLE:", "=4D=65t at the fair=\r\n",
                  "end\r\n" + mimeTail),
         "Big"},
        {"one base64 photo",
         Repeated(mimeHead + "PHOTO;ENCODING=BASE64;TYPE=GIF:\r\n",
                  " R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\r\n",
                  "\r\n" + mimeTail),
         "Big"},
        {"one long msv line", Repeated("[vCard\nFN=Big\nNOTE=", "x", "\n]\n"), "Big"},
        {"a card of phone numbers",
         Repeated(mimeHead, "TEL;WORK;VOICE:+49 30 555 1000\r\n", mimeTail), nullptr},
        {"msv lines of nothing", Repeated("[vCard\nFN=Big\n", "A=\n", "]\n"), nullptr},
        {"msv flags", Repeated("[vCard\nFN=Big\nT:", "A,", "A=1\n]\n"), nullptr},
        {"mime parameters", Repeated(mimeHead + "TEL", ";A", ":1\r\n" + mimeTail), nullptr},
        {"mime extensions", Repeated(mimeHead, "X-A:1\r\n", mimeTail), nullptr},
        {"a deep group path", Repeated(mimeHead, "a.", "TEL:1\r\n" + mimeTail), nullptr},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.title);
        // A first read makes the tables the readers build once for the process.
        ReadName(shape.bytes);
        const std::size_t before = g_live;
        g_peak = before;
        bool tooLarge = false;
        const std::optional<std::string> name = ReadName(shape.bytes, &tooLarge);
        const double multiple = static_cast<double>(g_peak - before) / shape.bytes.size();
        std::printf("%-32s %5.2f times the file%s\n", shape.title, multiple,
                    tooLarge ? ", refused" : "");
        if (shape.name) {
            EXPECT_EQ(name, shape.name);
            EXPECT_LE(multiple, 6.0);
        } else {
            // The budget holds the tree and the reader's tables to eight times the file; the
            // lists a read works through come on top, more so in an unoptimised build.
            EXPECT_TRUE(tooLarge);
            EXPECT_LE(multiple, 16.0);
        }
        EXPECT_EQ(g_live, before);
    }
}

}  // namespace
