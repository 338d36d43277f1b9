// Dragging an entry out of the address list: the drag carries the entry's card as text/vcard
// and a NAME.vcf file in a private folder that goes when the process ends.
#include "AddressBookFixture.h"

#include "dialogs/CEntryDragSource.h"
#include "dialogs/EntryDragFolder.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using testing_support::AddressBookTest;
using EntryDragTest = AddressBookTest;

// Checks dragging from the bottom up: EntryDragFolder turns a name into a file name and writes the
// card, CEntryDragSource::MimeDataFor puts that card and the file's URL into one QMimeData, and
// real mouse events on the list start the whole chain. The drag tests share the folder of
// EntryDragFolder::ForProcess, which outlives a single test, so a check that a file is absent
// needs a name that no earlier test has dragged.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EntryDragFolderTest, FileNamesAreMadeSafe) {
    const std::pair<const char*, const char*> rows[] = {
        {"Ann Smith", "Ann Smith.vcf"},
        {"a/b: c?", "a b  c.vcf"},
        {"../etc/passwd", "etc passwd.vcf"},
        {"Ann\r\nSmith", "Ann Smith.vcf"},
        {"", "Entry.vcf"},
        {"...", "Entry.vcf"},
        {"Zo\xc3\xab \"Q\" <x>|*", "Zo\xc3\xab Q  x.vcf"},
    };
    // In "a/b: c?" the slash and the colon each become a space, hence the two before the c, and
    // nothing is left of the final question mark. A name with nothing usable in it falls back to
    // Entry.
    for (const auto& [name, file] : rows) EXPECT_EQ(EntryDragFolder::FileNameFor(name), file);
    // Cut to 100 bytes, never inside a character.
    std::string accents;
    // Sixty characters of two bytes make 120 bytes. The cut at 100 keeps 50 whole characters; with
    // an "a" in front byte 100 would split one, so 1 + 98 = 99 bytes stay.
    for (int i = 0; i < 60; ++i) accents += "\xc3\xa9";
    EXPECT_EQ(EntryDragFolder::FileNameFor(accents), accents.substr(0, 100) + ".vcf");
    EXPECT_EQ(EntryDragFolder::FileNameFor("a" + accents), "a" + accents.substr(0, 98) + ".vcf");
}

TEST(EntryDragFolderTest, TheFolderIsPrivateAndGoesWithItsObject) {
    // Declared outside the block so that the path can still be checked after the EntryDragFolder
    // is destroyed.
    std::filesystem::path folder;
    {
        EntryDragFolder drag;
        const auto file = drag.Write("Ann", "card");
        ASSERT_TRUE(file);
        folder = drag.Folder();
        EXPECT_EQ(file->parent_path(), folder);
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        // The mask drops the file type bits of st_mode and leaves the permissions: everything for
        // the owner, nothing for anyone else.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(ReadFile(file->string()), "card");
        // The same name again replaces the file.
        EXPECT_EQ(drag.Write("Ann", "new"), file);
        // The second text is shorter on purpose: a write that did not truncate the file would read
        // back as "newd".
        EXPECT_EQ(ReadFile(file->string()), "new");
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(EntryDragTest, TheDragsDataIsTheEntrysCardAndItsFile) {
    AddEntry(1, "Ann Smith", "ann@example.com", "TCP/IP");
    AddEntry(2, "Bo/Berg", "555-0100", "Modem", "", "note");
    ASSERT_TRUE(store->SeekID(1));
    const std::unique_ptr<QMimeData> data = CEntryDragSource::MimeDataFor(*store, 2);
    ASSERT_TRUE(data);
    // The store's current row stays.
    EXPECT_EQ(store->GetID(), 1);
    const std::string card = data->data(QStringLiteral("text/vcard")).toStdString();
    // rfind from position 0 can match only at the start, so this is a prefix check. The card keeps
    // the slash of the name, which the file name below cannot.
    EXPECT_EQ(card.rfind("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo/Berg\r\n", 0), 0u) << card;
    EXPECT_NE(card.find("X-VELMORA-ADDRESS:555-0100\r\n"), std::string::npos);
    ASSERT_EQ(data->urls().size(), 1);
    const std::string file = data->urls().front().toLocalFile().toStdString();
    EXPECT_EQ(std::filesystem::path(file).filename(), "Bo Berg.vcf");
    EXPECT_EQ(std::filesystem::path(file).parent_path(), EntryDragFolder::ForProcess().Folder());
    EXPECT_EQ(ReadFile(file), card);
    EXPECT_FALSE(CEntryDragSource::MimeDataFor(*store, 3));
}

TEST_F(EntryDragTest, DraggingAnItemOutOfTheListGivesItsFile) {
    AddEntry(1, "Ann Smith", "ann@example.com", "TCP/IP");
    AddEntry(2, "Cy Jones", "10.0.0.3", "TCP/IP");
    std::filesystem::path file;
    Show([&](QWidget*) {
        QListView* view = List();
        const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
        // A click without moving drags nothing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        file = EntryDragFolder::ForProcess().Folder() / "Cy Jones.vcf";
        EXPECT_FALSE(std::filesystem::exists(file));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        const QPoint to = at + QPoint(0, 30);
        // The move reports the left button as held, without which the view sees no drag, and its
        // 30 pixels exceed Qt's default start distance of 10.
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        file = EntryDragFolder::ForProcess().Folder() / "Cy Jones.vcf";
        Close();
    });
    EXPECT_NE(ReadFile(file.string()).find("\r\nFN:Cy Jones\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(EntryDragFolder::ForProcess().Folder() / "Ann Smith.vcf"));
}

}  // namespace
