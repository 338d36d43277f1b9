/*
 * Drives the vCard drop import against a real address book file in a temporary directory and
 * checks what ends up in the rows on file, the on-screen list, the message boxes and the pictures
 * folder. A typical test writes card files with small text builders, hands their paths to Import
 * in drop order, and compares the returned count with rows reread through a separate connection.
 * The fixture owns the directory, the open store, the sorted list and the recorder of message
 * boxes, and the import changes the store and the list together. A recording progress object logs
 * the calls made between files and can stop the drop. Later tests look at when commits are
 * flushed, at failed saves, at several processes importing at once and at processes that end in
 * the middle of an import.
 */
#include "Base64Text.h"
#include "ChildProcesses.h"
#include "RecordingMessageBox.h"
#include "SortedAddressList.h"
#include "StoreFaults.h"
#include "SyncCountingVfs.h"
#include "TempDir.h"
#include "dialogs/CVCardDropImport.h"
#include "store/CAddresses.h"
#include "store/CDatabaseException.h"
#include "store/CWriteTransaction.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::CurrentDirectory;
using testing_support::RecordingMessageBox;
using testing_support::SortedAddressList;
using testing_support::TempDir;
using vcard::CVCardDropImport;

// BoxTexts() compares the caption of each recorded box with this.
const std::string kCaption = "Mirabold Talvex Address Book";

// The first bytes of a JPEG file and some data after them.
const std::string kJpeg = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(2000, 'j');

// The value is one unfolded line, and the blank line after it marks the end of the BASE64 data, as
// vCard 2.1 expects.
std::string PhotoLine(const std::string& bytes) {
    return "PHOTO;ENCODING=BASE64;TYPE=JPEG:" + testing_support::Base64Text(bytes) + "\r\n\r\n";
}

// The names of the files in `folder`, sorted; empty when there is no such folder.
std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // With an error code the iterator does not throw for a missing folder but equals the end
    // iterator, so the loop is skipped and the result is empty. A test therefore cannot tell a
    // missing folder from an empty one by this function.
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(file.path().filename().string());
    }
    // Directory iteration has no defined order, so the names must be sorted before they can be
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Mime(const std::string& lines) { return "BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n"; }
// The second card syntax the importer reads: a bracketed block with bare line feeds, where tests
// write properties with "=" instead of ":".
std::string Msv(const std::string& lines) { return "[vCard\n" + lines + "]\n"; }

// Serves for rows on file and for list items alike, so both can be compared with the same kind of
// expected vector.
struct Entry {
    std::int32_t id;
    std::string name;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print readable entries, such as 42 "Zed", instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.id << " \"" << entry.name << '"';
}

// Records what the import tells its progress, and what the list selects between files.
class RecordingProgress final : public CVCardDropImport::Progress {
  public:
    // The list is held by reference and must outlive this object; it is read anew at each call, so
    // an event shows the selection at that moment.
    explicit RecordingProgress(const SortedAddressList& list) : m_list(list) {}

    void Begin(std::size_t fileCount) override {
        events.push_back("begin " + std::to_string(fileCount));
    }
    // Logs, for example, continue 1 selected "Zed" when one file is done and Zed's item is
    // selected. A negative index means no selection and must be caught before it is used as a
    // subscript.
    bool Continue(std::size_t filesDone) override {
        const int at = m_list.GetCurSel();
        events.push_back(
            "continue " + std::to_string(filesDone) + " selected " +
            (at < 0 ? "none" : '"' + m_list.items[static_cast<std::size_t>(at)].text + '"'));
        // False asks the import to stop. With stopAt at 2, the call after the first file returns
        // true and the one after the second returns false.
        return filesDone < stopAt;
    }
    void End() override { events.push_back("end"); }

    std::vector<std::string> events;
    // The default is larger than any count a drop reaches, so the import runs to its end unless a
    // test lowers it.
    std::size_t stopAt = SIZE_MAX;

  private:
    const SortedAddressList& m_list;
};

// A real address.mdb in a fresh current directory, a plain sorted list, and the dropped files
// beside them.
class DropImportTest : public ::testing::Test {
  protected:
    DropImportTest() : cwd(folder.Path()) {}

    void SetUp() override { ASSERT_TRUE(store.OpenOrCreate()); }

    std::string File(const std::string& name, const std::string& bytes) {
        return folder.WriteFile(name, bytes).string();
    }

    // The caller picks the ID, which also decides where the import goes on: after a row with ID
    // 41, the first imported card gets 42.
    void AddRow(std::int32_t id, const std::string& name) {
        store.NewRecord();
        store.SetID(id);
        store.SetName(name);
        store.SaveRecord();
    }

    // Every row of the file, in ID order.
    std::vector<Entry> Rows() {
        // Through a connection of its own, so the rows are those on file and the test's store
        // keeps its current row.
        CAddresses reader("");
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(reader.OpenOrCreate());
        SortedAddressList all;
        reader.FillAddressList(all);
        std::vector<Entry> rows;
        for (const auto& item : all.items) rows.push_back({item.data, item.text});
        // The list comes back in name order, so the rows are sorted again by the ID that each item
        // carries as its data.
        std::sort(rows.begin(), rows.end(),
                  [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return rows;
    }

    // Keeps the list's own order, so comparing the result also checks where the import inserted
    // each item.
    std::vector<Entry> ListItems() const {
        std::vector<Entry> items;
        for (const auto& item : list.items) items.push_back({item.data, item.text});
        return items;
    }

    std::string SelectedText() const {
        return list.selected < 0 ? "(none)"
                                 : list.items.at(static_cast<std::size_t>(list.selected)).text;
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown) {
            // The caption is checked here, so a test that compares the texts covers the captions
            // too.
            EXPECT_EQ(box.caption, kCaption);
            texts.push_back(box.text);
        }
        return texts;
    }

    // Makes the store's file refuse every new row named `name`, as a full disk or a damaged
    // file would refuse it, through a second connection of its own.
    void RefuseName(const std::string& name) {
        // A fatal failure here leaves this helper but not the calling test, which would go on
        // without the refusal in place.
        ASSERT_TRUE(
            testing_support::RefuseInserts("address.mdb", "database or disk is full", name));
    }

    // Member order matters: the folder must exist before the current directory is set to it, and
    // since members are destroyed in reverse, the store goes while its directory is still there.
    TempDir folder;
    CurrentDirectory cwd;
    RecordingMessageBox boxes;
    CAddresses store{""};
    SortedAddressList list;
};

// Table of single-file drops. Each case gives the file's bytes, the name the entry should have,
// the expected box texts and the address taken from the card.
TEST_F(DropImportTest, OneDroppedFile) {
    struct Case {
        const char* what;
        std::string bytes;
        // An empty string is a different expectation from none: it means an entry is added whose
        // name is empty.
        std::optional<std::string> name;  // none: no entry
        std::vector<std::string> boxes;
        std::string address = "";
    };
    const std::string fifty(50, 'x');
    const Case cases[] = {
        {"msv card", Msv("FN=Ann Smith\nN=Smith;Ann\n"), "Ann Smith", {}},
        {"mime card, refused by the msv reader without a message",
         Mime("FN:Bob Jones\r\n"),
         "Bob Jones",
         {}},
        {"a skipped line's message, the entry all the same",
         Mime("FN:Cy Young\r\nBOGUS:1\r\n"),
         "Cy Young",
         {"syntax error at line 3"}},
        {"not a vCard",
         "Dear Ann,\nsee you on Monday.\n",
         std::nullopt,
         {"syntax error at line 3"}},
        {"text before a broken card",
         "Notes\n\nBEGIN:VCARD\nFN:Dee\n",
         std::nullopt,
         {"syntax error at line 5"}},
        {"empty file", "", std::nullopt, {"syntax error at line 1"}},
        {"full name over 50 characters is cut", Mime("FN:" + fifty + "yz\r\n"), fifty, {}},
        {"Latin-1 name",
         Mime("FN;CHARSET=ISO-8859-1:J\xfcrgen M\xfcller\r\n"),
         "J\xc3\xbcrgen M\xc3\xbcller",
         {}},
        {"UTF-8 name", Mime("FN:Ren\xc3\xa9\r\n"), "Ren\xc3\xa9", {}},
        {"8-bit name without charset", Mime("FN:Ren\xe9\r\n"), "Ren\xc3\xa9", {}},
        {"name over two lines", Msv("FN=Ann\\\nSmith\n"), "Ann\r\nSmith", {}},
        {"two cards: the first one's name",
         Mime("FN:First\r\n") + Mime("FN:Second\r\n"),
         "First",
         {}},
        {"several full names: the last",
         Mime("FN:Early\r\nTEL:101\r\nFN:Late\r\n"),
         "Late",
         {},
         "101"},
        {"nothing to name it by: an empty name", Mime("TEL:555 0100\r\n"), "", {}, "555 0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on an address book that already holds one entry.
        TempDir caseFolder;
        // Must come before the store is opened, so that each case gets an address book of its own
        // instead of the one the fixture opened.
        CurrentDirectory caseCwd(caseFolder.Path());
        CAddresses caseStore("");
        ASSERT_TRUE(caseStore.OpenOrCreate());
        caseStore.NewRecord();
        caseStore.SetID(7);
        caseStore.SetName("Existing");
        caseStore.SaveRecord();
        SortedAddressList caseList;
        // The list is filled by hand to match the row just saved. It held nothing before, so the
        // new item is at index 0.
        caseList.AddString("Existing");
        caseList.SetItemData(0, 7);
        // The recorder belongs to the fixture and is shared by the cases, so boxes of the case
        // before would otherwise be counted again.
        boxes.shown.clear();

        const std::string path = caseFolder.WriteFile("dropped.vcf", c.bytes).string();
        EXPECT_EQ(CVCardDropImport(caseStore, caseList).Import({path}), c.name ? 1u : 0u);

        EXPECT_EQ(BoxTexts(), c.boxes);
        if (!c.name) {
            EXPECT_EQ(caseList.GetCount(), 1);
            EXPECT_EQ(caseList.GetCurSel(), -1);
            // The existing entry has ID 7, so a next free ID of 8 shows that the refused file left
            // no row behind.
            EXPECT_EQ(caseStore.GetNextFreeID(), 8);
            continue;
        }
        ASSERT_EQ(caseList.GetCount(), 2);
        // Fatal on purpose: a selection of -1 cast to size_t would index far outside the items.
        ASSERT_GE(caseList.GetCurSel(), 0);
        const auto& selected = caseList.items[static_cast<std::size_t>(caseList.GetCurSel())];
        EXPECT_EQ(selected.text, *c.name);
        EXPECT_EQ(selected.data, 8);
        // The getters below read the current row, so the new entry has to be sought first.
        ASSERT_TRUE(caseStore.SeekID(8));
        EXPECT_EQ(caseStore.GetName(), *c.name);
        EXPECT_EQ(caseStore.GetAddress(), c.address);
    }
}

// The names are chosen so that drop order (Zed, Abe, Mia) differs from list order (Abe, Existing,
// Mia, Zed), which keeps the two from being confused.
TEST_F(DropImportTest, FilesInDropOrderWithConsecutiveIDs) {
    AddRow(41, "Existing");
    store.FillAddressList(list);
    const std::string zed = File("zed.vcf", Mime("FN:Zed\r\n"));
    const std::string abe = File("abe.vcf", Msv("FN=Abe\n"));
    const std::string mia = File("mia.vcf", Mime("FN:Mia\r\n"));
    RecordingProgress progress(list);
    ASSERT_TRUE(store.SeekID(41));

    // The same file twice gives one entry, the second time it is counted as already there.
    CVCardDropImport import(store, list, &progress);
    EXPECT_EQ(import.Import({zed, abe, mia, zed}), 3u);
    EXPECT_EQ(import.AlreadyInBook(), 1u);

    const std::vector<Entry> rows = {{41, "Existing"}, {42, "Zed"}, {43, "Abe"}, {44, "Mia"}};
    EXPECT_EQ(Rows(), rows);
    const std::vector<Entry> items = {{43, "Abe"}, {41, "Existing"}, {44, "Mia"}, {42, "Zed"}};
    EXPECT_EQ(ListItems(), items);
    // Index 2 is Mia, the last entry added; the repeated Zed after it does not move the selection.
    EXPECT_EQ(list.GetCurSel(), 2);
    // Four files give three calls in between, because progress is asked after a file only while
    // another one follows.
    const std::vector<std::string> events = {"begin 4", "continue 1 selected \"Zed\"",
                                             "continue 2 selected \"Abe\"",
                                             "continue 3 selected \"Mia\"", "end"};
    EXPECT_EQ(progress.events, events);
    EXPECT_TRUE(boxes.shown.empty());
    // The row shown before the drop is still the current one.
    EXPECT_EQ(store.GetID(), 41);
    EXPECT_EQ(store.GetName(), "Existing");
}

// A card counts as already there when both name and address match one in the book or earlier in
// the same drop. Letter case is ignored in names and e-mail addresses and punctuation in phone
// numbers, but an accented letter makes a different name.
TEST_F(DropImportTest, CardsOfEntriesAlreadyInTheBookOrTheDropAreCountedNotAdded) {
    AddRow(1, "Ann Smith");
    ASSERT_TRUE(store.SeekID(1));
    // AddRow() sets just the ID and name, so the address is put in by editing the saved row.
    store.EditRecord();
    store.SetAddress("ann@example.com");
    store.SaveRecord();
    struct Card {
        const char* lines;
        bool added;
    };
    const Card cards[] = {
        {"FN:ANN SMITH\r\nEMAIL:Ann@Example.com\r\n", false},  // the book's entry
        {"FN:Ann Smith\r\nTEL:555-0100\r\n", true},            // the same name, another address
        {"FN:Ann Smith\r\nTEL:(555) 0100\r\n", false},         // the card before it
        {"FN:Ann Sm\xc3\xaeth\r\nEMAIL:ann@example.com\r\n", true},  // accents count
        {"FN:Bo\r\n", true},
        {"FN:bo\r\n", false},
    };
    std::vector<std::string> paths;
    for (const Card& card : cards) {
        // The size before the insertion numbers the files, giving card0.vcf to card5.vcf.
        paths.push_back(File("card" + std::to_string(paths.size()) + ".vcf", Mime(card.lines)));
    }
    CVCardDropImport import(store, list);
    // Cards 1, 3 and 4, counted from 0, are added and become IDs 2 to 4; cards 0, 2 and 5 are the
    // three already there.
    EXPECT_EQ(import.Import(paths), 3u);
    EXPECT_EQ(import.AlreadyInBook(), 3u);
    const std::vector<Entry> rows = {
        {1, "Ann Smith"}, {2, "Ann Smith"}, {3, "Ann Sm\xc3\xaeth"}, {4, "Bo"}};
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(CVCardDropImport::Summary(3, 3), "3 added, 3 already in the address book");
    // Every drop counts afresh.
    EXPECT_EQ(import.Import({paths[4]}), 0u);
    EXPECT_EQ(import.AlreadyInBook(), 1u);
}

TEST_F(DropImportTest, FilesThatCannotBeReadArePassedOverSilently) {
    const std::string good = File("good.vcf", Mime("FN:Good\r\n"));
    std::filesystem::create_directory(folder / "folder.vcf");
    // Opening a FIFO for reading normally waits until some process opens it for writing. None does
    // here, so a reader that did not guard against this would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.vcf").c_str(), 0600), 0);
    // The readable file stands between the unreadable ones, so the drop has to go on past failures
    // before it and after it.
    const std::vector<std::string> paths = {(folder / "missing.vcf").string(),
                                            (folder / "folder.vcf").string(),
                                            (folder / "pipe.vcf").string(), good, ""};

    // Index 3 is left out because it is the good file, which is checked separately below.
    for (const std::string& path : {paths[0], paths[1], paths[2], paths[4]}) {
        EXPECT_EQ(CVCardDropImport::ReadDroppedFile(path), std::nullopt) << path;
    }
    EXPECT_EQ(CVCardDropImport::ReadDroppedFile(good), Mime("FN:Good\r\n"));
    EXPECT_EQ(CVCardDropImport(store, list).Import(paths), 1u);

    EXPECT_EQ(Rows(), (std::vector<Entry>{{1, "Good"}}));
    EXPECT_EQ(ListItems(), (std::vector<Entry>{{1, "Good"}}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DropImportTest, FilesTooLargeAreRefusedByNameAndTheRestImported) {
    const std::string before = File("before.vcf", Mime("FN:Before\r\n"));
    // Past the limit by one byte; sparse, so the test writes next to nothing.
    const std::string huge = File("huge.vcf", Mime("FN:Huge\r\n"));
    std::filesystem::resize_file(huge, CVCardDropImport::kMaxFileBytes + 1);
    // Small, but each flag of its one line would cost the tree many times its two bytes.
    std::string flags = "[vCard\nFN=Flags\nT:";
    // 2^20 repetitions of two bytes make about 2 MB, far below the file size limit, so this file
    // passes the size check and is refused for what its card would take in memory.
    for (int i = 0; i < 1 << 20; ++i) flags += "A,";
    const std::string hostile = File("flags.msv", flags + "A=1\n]\n");
    const std::string after = File("after.vcf", Msv("FN=After\n"));

    // Gives the same empty result as an unreadable file and shows no box; the single box expected
    // for this file below comes from Import.
    EXPECT_EQ(CVCardDropImport::ReadDroppedFile(huge), std::nullopt);
    EXPECT_EQ(CVCardDropImport(store, list).Import({before, huge, hostile, after}), 2u);

    // Refused files use up no ID, so the card after them gets 2.
    EXPECT_EQ(Rows(), (std::vector<Entry>{{1, "Before"}, {2, "After"}}));
    const std::vector<std::string> texts = {
        "The file \"" + huge +
            "\" is larger than 256 MB, the most a dropped vCard file may be, and was not "
            "imported.",
        "The file \"" + hostile + "\" holds a card too large to read, and was not imported."};
    EXPECT_EQ(BoxTexts(), texts);
    for (const auto& box : boxes.shown)
        EXPECT_EQ(box.flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

TEST_F(DropImportTest, AFileNameWithBidiControlsCannotReorderTheRefusalAroundIt) {
    // RIGHT-TO-LEFT OVERRIDE: the name reads "...fcv.evil" backwards, and without isolation the
    // rest of the sentence after it would too.
    const std::string huge = File("\xe2\x80\xaelive.vcf", Mime("FN:Huge\r\n"));
    std::filesystem::resize_file(huge, CVCardDropImport::kMaxFileBytes + 1);

    EXPECT_EQ(CVCardDropImport(store, list).Import({huge}), 0u);

    // The whole path is wrapped in U+2068 and U+2069, first strong isolate and pop directional
    // isolate, placed inside the quotation marks. Paths without such controls appear unwrapped, as
    // the test before this one expects.
    const std::vector<std::string> texts = {
        "The file \"\xe2\x81\xa8" + huge +
        "\xe2\x81\xa9\" is larger than 256 MB, the most a dropped vCard file may be, and was not "
        "imported."};
    EXPECT_EQ(BoxTexts(), texts);
}

TEST_F(DropImportTest, WhatADropCommittedIsFlushedBeforeAnythingThatMayTakeLong) {
    // Declared before the store, so it is in place when the store opens its files and is destroyed
    // after the store is gone.
    const testing_support::SyncCountingVfs counting;
    CAddresses counted("");
    ASSERT_TRUE(counted.OpenOrCreate());
    // A clock that stands still: no commit is ever half a flush window old, so each flush seen
    // is one the drop asked for before something that may take long.
    const auto now = std::chrono::steady_clock::now();
    counted.SetClock([now] { return now; });

    // What the log's flushes stood at when each file after the first began, and at each box.
    struct Observer final : CVCardDropImport::Progress, platform::MessageBoxService {
        // Installs itself as the message box service and keeps the one it replaces, to which it
        // passes each request on, so boxes are still recorded as usual.
        explicit Observer(const testing_support::SyncCountingVfs& vfs)
            : syncs(vfs), previous(platform::SetMessageBoxService(this)) {}
        // Puts the earlier service back, since later boxes would otherwise go to a destroyed
        // object.
        ~Observer() { platform::SetMessageBoxService(previous); }
        void Begin(std::size_t) override {}
        bool Continue(std::size_t) override {
            // Counts syncs of the database's write-ahead log, where commits are written first.
            atFile.push_back(syncs.Syncs("-wal"));
            return true;
        }
        void End() override {}
        int ShowMessageBox(const platform::MessageBoxRequest& request) override {
            atBox.push_back(syncs.Syncs("-wal"));
            return previous->ShowMessageBox(request);
        }
        const testing_support::SyncCountingVfs& syncs;
        platform::MessageBoxService* previous;
        std::vector<int> atFile;
        std::vector<int> atBox;
    } observer(counting);

    // A note of 100 KB makes this the one file in the drop that counts as large, so pending
    // commits have to be flushed before it is read.
    const std::string large = Mime("FN:Large\r\nNOTE:" + std::string(100 * 1024, 'n') + "\r\n");
    const std::vector<std::string> paths = {
        File("a.vcf", Mime("FN:A\r\n")), File("b.vcf", Mime("FN:B\r\n")),
        File("large.vcf", large),        File("c.vcf", Mime("FN:C\r\n")),
        File("bad.vcf", "Dear Ann,\n"),  File("d.vcf", Mime("FN:D\r\n")),
    };
    CVCardDropImport drop(counted, list, &observer);
    const int start = counting.Syncs("-wal");
    EXPECT_EQ(drop.Import(paths), 5u);
    // Taken straight after the drop, before Rows() opens a further connection, so nothing that
    // connection does can enter the count.
    const int end = counting.Syncs("-wal");

    // Six files give five calls. Index 0 is taken after A, 1 after B, 2 after the large file, 3
    // after C and 4 after the bad file.
    ASSERT_EQ(observer.atFile.size(), 5u);
    // Small files are read with the flushes grouped (the engine itself flushes the log's
    // header when the first commit starts it).
    EXPECT_LE(observer.atFile[0], start + 1);
    EXPECT_EQ(observer.atFile[1], observer.atFile[0]) << "a small file waited for a flush";
    // Before the large file's read, A and B went to disk.
    EXPECT_GT(observer.atFile[2], observer.atFile[1]) << "no flush before the large file";
    // The large file's own commit stays grouped with C's; neither waits for a flush of its own.
    EXPECT_EQ(observer.atFile[3], observer.atFile[2]);
    // Before the reader's box about the bad file, the large file and C went to disk.
    ASSERT_EQ(observer.atBox.size(), 1u);
    EXPECT_GT(observer.atBox[0], observer.atFile[3]) << "no flush before the box";
    // And D when the drop ended.
    EXPECT_GT(end, observer.atFile[4]) << "no flush at the end of the drop";
    EXPECT_EQ(Rows(), (std::vector<Entry>{{1, "A"}, {2, "B"}, {3, "Large"}, {4, "C"}, {5, "D"}}));
}

TEST_F(DropImportTest, StoppedByTheProgressAfterTheCurrentFile) {
    const std::string one = File("one.vcf", Mime("FN:One\r\n"));
    const std::string two = File("two.vcf", Mime("FN:Two\r\n"));
    const std::string three = File("three.vcf", Mime("FN:Three\r\n"));
    RecordingProgress progress(list);
    // One and Two are imported, then the second call returns false and Three is never begun.
    progress.stopAt = 2;

    EXPECT_EQ(CVCardDropImport(store, list, &progress).Import({one, two, three}), 2u);

    EXPECT_EQ(Rows(), (std::vector<Entry>{{1, "One"}, {2, "Two"}}));
    EXPECT_EQ(SelectedText(), "Two");
    // Stopping early still closes the progress, so a display opened by Begin is not left standing.
    EXPECT_EQ(progress.events.back(), "end");
}

// The import adds the list item and the row as a pair, so a refused row must not leave its item
// behind. Entries saved earlier in the drop stay, and the exception reaches the caller.
TEST_F(DropImportTest, AFailedSaveTakesTheItemOutAndEndsTheDrop) {
    AddRow(1, "Existing");
    store.FillAddressList(list);
    RefuseName("Refused");
    ASSERT_TRUE(store.SeekID(1));
    const std::string before = File("before.vcf", Mime("FN:Before\r\n"));
    // The card carries a photo, so that a picture file left behind by the failed save would be
    // noticed.
    const std::string refused = File("refused.vcf", Mime("FN:Refused\r\n" + PhotoLine(kJpeg)));
    const std::string after = File("after.vcf", Mime("FN:After\r\n"));
    RecordingProgress progress(list);

    try {
        CVCardDropImport(store, list, &progress).Import({before, refused, after});
        // Reached only when Import returns normally, which would mean the refusal was swallowed.
        ADD_FAILURE() << "the refused save did not end the drop";
    } catch (const CDatabaseException& error) {
        EXPECT_NE(std::string(error.what()).find("database or disk is full"), std::string::npos)
            << error.what();
    }

    EXPECT_EQ(Rows(), (std::vector<Entry>{{1, "Existing"}, {2, "Before"}}));
    EXPECT_EQ(ListItems(), (std::vector<Entry>{{2, "Before"}, {1, "Existing"}}));
    // The refused entry's item was taken out and nothing is selected in its place, not even
    // Before.
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(progress.events.back(), "end");
    // The row that was current before the drop is restored on the failure path as well.
    EXPECT_EQ(store.GetID(), 1);

    // The refused entry's picture was never kept.
    EXPECT_EQ(FileNames(folder / "pictures"), std::vector<std::string>{});

    // The next drop works on the same store.
    EXPECT_EQ(CVCardDropImport(store, list).Import({after}), 1u);
    // The refused card did not keep its ID: Existing has 1, Before has 2 and After gets 3.
    EXPECT_EQ(Rows().back(), (Entry{3, "After"}));
    EXPECT_EQ(SelectedText(), "After");
}

TEST_F(DropImportTest, EveryFieldAndThePictureOfEachFile) {
    struct Expected {
        const char* file;
        std::string bytes;
        std::string name, address, connectType, notes, picture;
    };
    // The table's order fixes the IDs, 1 to 4. The first card has no FN, so its name is built from
    // N, its PREF number wins although listed second, and its two notes are joined by a line feed.
    // The third takes its name from the first part of ORG, loses the "sip:" prefix and gets no
    // picture from a link. The last has nothing but an address, which serves as its name too.
    const Expected files[] = {
        {"android.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;"
         "J=C3=BCrgen;;;\r\nTEL;CELL:+49 170 1234567\r\nTEL;HOME;PREF:(030) 123-45\r\n"
         "NOTE:Met at the fair\r\nNOTE:Booth 12\r\nEND:VCARD\r\n",
         "J\xc3\xbcrgen M\xc3\xbcller", "(030) 123-45", "Modem", "Met at the fair\nBooth 12", ""},
        {"iphone.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Appleseed;Johnny;;;\r\nFN:Johnny Appleseed\r\n"
         "EMAIL;type=INTERNET;type=pref:johnny@example.com\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
             testing_support::Base64Text(kJpeg) + "\r\nEND:VCARD\r\n",
         "Johnny Appleseed", "johnny@example.com", "TCP/IP", "", "pictures/2.jpg"},
        {"url-photo.vcf",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nORG:Acme;Sales\r\nIMPP:sip:desk@acme.example\r\n"
         "PHOTO:https://acme.example/logo.png\r\nEND:VCARD\r\n",
         "Acme", "desk@acme.example", "TCP/IP", "", ""},
        {"email-only.vcf", "[vCard\nEMAIL=ann@example.org\n]\n", "ann@example.org",
         "ann@example.org", "TCP/IP", "", ""},
    };
    std::vector<std::string> paths;
    for (const Expected& file : files) paths.push_back(File(file.file, file.bytes));
    // Has a photo line but no card around it, so it adds no entry and must leave no file in
    // pictures.
    paths.push_back(File("letter.vcf", "Dear Ann,\n" + PhotoLine(kJpeg)));

    EXPECT_EQ(CVCardDropImport(store, list).Import(paths), 4u);

    for (std::int32_t id = 1; id <= 4; ++id) {
        const Expected& file = files[id - 1];
        SCOPED_TRACE(file.file);
        ASSERT_TRUE(store.SeekID(id));
        EXPECT_EQ(store.GetName(), file.name);
        EXPECT_EQ(store.GetAddress(), file.address);
        EXPECT_EQ(store.GetConnectType(), file.connectType);
        EXPECT_EQ(store.GetNotes(), file.notes);
        EXPECT_EQ(store.GetPicture(), file.picture);
    }
    // Only the stored entry's picture, byte for byte; nothing for the refused letter.
    EXPECT_EQ(FileNames(folder / "pictures"), std::vector<std::string>{"2.jpg"});
    // Binary mode and the unformatted stream iterator keep the bytes as they are; kJpeg contains
    // zero bytes, which the length-aware string comparison includes.
    std::ifstream picture(folder / "pictures" / "2.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(picture), {}), kJpeg);
}

// Checks that choosing an ID, saving the row and naming the picture hold together when other
// processes write to the same book.
TEST_F(DropImportTest, ConcurrentDropsInSeveralProcessesTakeUniqueIDsAndLoseNoFile) {
    constexpr int kProcesses = 4;
    constexpr int kFiles = 50;
    std::vector<std::vector<std::string>> drops(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
        for (int f = 0; f < kFiles; ++f) {
            const std::string name = "P" + std::to_string(p) + "F" + std::to_string(f);
            // Files with an even number carry a photo, so the card's name alone tells later
            // whether its entry should have a picture.
            const std::string photo = f % 2 == 0 ? PhotoLine(kJpeg) : std::string();
            drops[p].push_back(File(name + ".vcf", Mime("FN:" + name + "\r\n" + photo)));
        }
    }
    ASSERT_NO_FATAL_FAILURE(testing_support::RunInChildProcesses(kProcesses, [&](int index) {
        // Each child opens its own connection, because an open SQLite connection must not be
        // carried across a fork.
        CAddresses own("");
        if (!own.OpenOrCreate()) return false;
        SortedAddressList ownList;
        return CVCardDropImport(own, ownList).Import(drops[static_cast<std::size_t>(index)]) ==
               static_cast<std::size_t>(kFiles);
    }));
    const std::vector<Entry> rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kProcesses * kFiles));
    // IDs must run from 1 to 200 without a gap, which also makes rows[id - 1] the right lookup
    // below.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].id, static_cast<int>(i) + 1);
    // Every picture is that of the entry whose ID names it, whichever process took the ID.
    EXPECT_EQ(FileNames(folder / "pictures").size(),
              static_cast<std::size_t>(kProcesses * kFiles / 2));
    for (const std::string& name : FileNames(folder / "pictures")) {
        // std::stoi stops at the dot, so "12.jpg" gives 12; the full file name is compared further
        // down.
        const int id = std::stoi(name);
        ASSERT_GE(id, 1);
        ASSERT_LE(id, kProcesses * kFiles);
        const std::string card = rows[static_cast<std::size_t>(id - 1)].name;
        EXPECT_EQ(name, std::to_string(id) + ".jpg");
        // For P1F24 the text after F is 24, which is even, so that card did bring a photo. An odd
        // number would mean the picture went to another card's entry.
        EXPECT_EQ(std::stoi(card.substr(card.find('F') + 1)) % 2, 0) << card << " got " << name;
    }
}

TEST_F(DropImportTest, WhatKilledDropsLeaveInPicturesIsRemovedByTheNextWriterAndNothingElse) {
    // An entry with its picture, and the user's own files in pictures/, which look like the
    // store's but were never recorded by it.
    EXPECT_EQ(CVCardDropImport(store, list)
                  .Import({File("kept.vcf", Mime("FN:Kept\r\n" + PhotoLine(kJpeg)))}),
              1u);
    const std::vector<std::string> users = {"holiday.jpg", "900.jpg", ".900.jpg.a1b2c3", "notes"};
    for (const std::string& name : users) File("pictures/" + name, "the user's");
    std::vector<std::string> expected = users;
    expected.push_back("1.jpg");
    // Sorted in the same way as FileNames() sorts, so the two vectors can be compared directly.
    std::sort(expected.begin(), expected.end());

    // Where a drop can be killed between recording entry 2's picture and committing it.
    struct Case {
        const char* title;
        bool temporary;  // killed while writing the picture
        bool picture;    // killed once it was written
    };
    const Case cases[] = {
        {"before the file", false, false},
        {"while writing it", true, false},
        {"after writing it", false, true},
        {"after writing it, its temporary of an earlier kill left too", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The child leaves through _exit on both paths, so it never returns into the test
        // framework and runs no destructors.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CAddresses own("");
            if (own.OpenOrCreate()) {
                // Recorded before the transaction starts, so the record outlives the uncommitted
                // transaction and tells the next writer which file may be left over.
                own.RecordPictureToMake(2, "pictures/2.jpg");
                CWriteTransaction adding(own);
                // The temporary's name is a dot, the picture's name and a random-looking ending;
                // nine bytes stand for a write cut short.
                if (c.temporary) folder.WriteFile("pictures/.2.jpg.Xy12Zw", kJpeg.substr(0, 9));
                if (c.picture) folder.WriteFile("pictures/2.jpg", kJpeg);
                ::_exit(0);  // as SIGKILL: nothing more is done
            }
            ::_exit(1);
        }
        // The child must have ended before the book is opened again, and a status of 1 would mean
        // it could not open the book and the case tested nothing.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        // Opening the book is all that is done here, so the leftovers are removed by that alone.
        // Each case then starts again from the same expected folder.
        CAddresses next("");
        ASSERT_TRUE(next.OpenOrCreate()) << next.OpenError();
        EXPECT_EQ(FileNames(folder / "pictures"), expected);
        for (const std::string& name : users)
            EXPECT_EQ(folder.ReadFile("pictures/" + name), "the user's") << name;
        EXPECT_EQ(folder.ReadFile("pictures/1.jpg"), kJpeg);
    }
    // A picture recorded for an ID that an entry holds by now is that entry's, and stays.
    AddRow(2, "Took the ID");
    // Entry 2 now exists, so the same record that led to removal in the cases above must leave
    // this file alone.
    folder.WriteFile("pictures/2.jpg", "its own");
    store.RecordPictureToMake(2, "pictures/2.jpg");
    CAddresses next("");
    ASSERT_TRUE(next.OpenOrCreate());
    EXPECT_EQ(folder.ReadFile("pictures/2.jpg"), "its own");
}

}  // namespace
