// Export and import again: a book of our own with names outside ASCII, long notes with line
// breaks and PNG and BMP pictures, exported one card per entry (as dragging an entry out gives
// it) and dropped into an empty book, comes back field for field.
#include "RecordingMessageBox.h"
#include "SortedAddressList.h"
#include "TempDir.h"
#include "dialogs/CVCardDropImport.h"
#include "dialogs/CVCardExport.h"
#include "store/CAddresses.h"
#include "store/CWriteTransaction.h"
#include "store/EntryPictures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testing_support::RecordingMessageBox;
using testing_support::SortedAddressList;
using testing_support::TempDir;
using vcard::CVCardDropImport;
using vcard::CVCardExport;
using vcard::VCardWriter;

// Binary mode keeps the picture bytes as they lie on disk. A file that cannot be opened reads as
// an empty string, the same value a Row uses for no picture.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A real picture file's bytes: a small image in that format, different for every seed.
std::string Picture(int seed, const char* format) {
    // Widths run from 8 to 16 and heights from 6 to 10, so sizes repeat after 45 seeds. qRgb keeps
    // the low 8 bits of the red value, so seeds 1 and 257 share their red, but their sizes, 9x7
    // and 13x8, still tell them apart.
    QImage image(8 + seed % 9, 6 + seed % 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(seed, x * 20, y * 30));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

// One entry as the tests compare it. The picture is held as bytes, not as a file name, so two
// books may keep the same picture under different names and still match.
struct Row {
    std::string name;
    std::string address;
    std::string connectType;
    std::string notes;
    std::string pictureBytes;  // empty for none
    bool operator==(const Row&) const = default;
};

// GoogleTest prints a Row with this when a comparison fails. Notes and pictures are given by size
// to keep the message readable.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << '"' << row.name << "\" \"" << row.address << "\" \"" << row.connectType
               << "\" notes " << row.notes.size() << " bytes, picture " << row.pictureBytes.size()
               << " bytes";
}

const char* const kGiven[] = {"Zoë",   "Åsa",   "Jürgen", "Ελένη",      "Дмитрий", "王",
                              "Søren", "Chloé", "Łukasz", "José María", "Ngọc",    "أحمد"};
const char* const kFamily[] = {"Ångström", "Müller", "Παπαδοπούλου", "Иванов", "小明",
                               "O'Brien",  "Núñez",  "Wiśniewski",   "Nguyễn", "Doe, Jr."};

// Builds the row from its number alone, so a test can ask again for what an entry was given, as
// the second test does with entry 4.
Row RowFor(int i) {
    Row row;
    // The tables hold 12 and 10 names, so the pairs repeat after 60 rows and the number at the end
    // keeps each name unique. Row 9 is "José María Doe, Jr. 9", with a comma that must survive the
    // card.
    row.name = std::string(kGiven[i % 12]) + " " + kFamily[i % 10] + " " + std::to_string(i);
    switch (i % 5) {
        case 0:
            row.address = "user" + std::to_string(i) + "@example.com";
            row.connectType = "TCP/IP";
            break;
        case 1:
            row.address = "10.0." + std::to_string(i % 256) + ".7";
            row.connectType = "TCP/IP";
            break;
        case 2:
            row.address = "555-01" + std::to_string(i % 100) + " (2)";
            row.connectType = "Modem";
            break;
        case 3:
            // Semicolon, comma and backslash have a meaning of their own in vCard text, so this
            // address comes back intact if import undoes exactly what export did to them.
            row.address = "sip;odd,addr\\" + std::to_string(i);
            row.connectType = "TCP";
            break;
        default:
            break;  // no address, no type
    }
    // Row 30 gets one such line and row 29 gets thirty, so the notes run past the 75 bytes at
    // which vCard lines are customarily folded, and a fold may meet a two-byte letter.
    for (int line = 0; line < 1 + i % 30; ++line) {
        row.notes += "Line " + std::to_string(line) + " of a long note, with ünïcödé; commas, " +
                     "and a backslash \\ too.\n";
    }
    row.notes += "Last line";
    // Row 3 has a PNG, row 4 a BMP and row 5 none. As 3 and 5 share no factor, 15 rows on end pair
    // each kind of address with each kind of picture.
    if (i % 3 == 0) row.pictureBytes = Picture(i, "PNG");
    if (i % 3 == 1) row.pictureBytes = Picture(i, "BMP");
    return row;
}

// Every row of a book in ID order, its picture read from the file it names.
std::vector<Row> BookRows(CAddresses& addresses) {
    // The list serves as a source of IDs here. Sorting them lines two books up row by row,
    // whatever order the list shows them in.
    SortedAddressList list;
    addresses.FillAddressList(list);
    std::vector<std::int32_t> ids;
    for (const auto& item : list.items) ids.push_back(item.data);
    std::sort(ids.begin(), ids.end());
    const EntryPictures pictures(addresses.GetDefaultDBName());
    std::vector<Row> rows;
    for (const std::int32_t id : ids) {
        EXPECT_TRUE(addresses.SeekID(id));
        const std::string picture = addresses.GetPicture();
        rows.push_back({addresses.GetName(), addresses.GetAddress(), addresses.GetConnectType(),
                        addresses.GetNotes(),
                        picture.empty() ? std::string() : ReadFile(pictures.Resolve(picture))});
    }
    return rows;
}

class VCardExportTest : public ::testing::TestWithParam<VCardWriter::Version> {
  protected:
    static constexpr int kEntries = 1000;

    void SetUp() override {
        ASSERT_TRUE(source.OpenOrCreate());
        ASSERT_TRUE(target.OpenOrCreate());
        const EntryPictures pictures(source.GetDefaultDBName());
        CWriteTransaction transaction(source);
        for (int i = 1; i <= kEntries; ++i) {
            const Row row = RowFor(i);
            source.NewRecord();
            source.SetID(i);
            source.SetName(row.name);
            source.SetAddress(row.address);
            source.SetConnectType(row.connectType);
            source.SetNotes(row.notes);
            if (!row.pictureBytes.empty()) {
                const std::string extension = i % 3 == 0 ? "png" : "bmp";
                // Rows 4 and 6 go through Save, rows 3 and 7 name an outside file, so both ways
                // meet both formats.
                if (i % 2 == 0) {
                    // A picture the import saved beside the book, named relative to it.
                    const auto saved =
                        pictures.Save(i, extension,
                                      std::vector<unsigned char>(row.pictureBytes.begin(),
                                                                 row.pictureBytes.end()));
                    ASSERT_TRUE(saved);
                    source.SetPicture(*saved);
                } else {
                    // A picture file the user chose, anywhere.
                    source.SetPicture(
                        elsewhere.WriteFile(std::to_string(i) + "." + extension, row.pictureBytes)
                            .string());
                }
            }
            source.SaveRecord();
        }
        transaction.Commit();
        pictures.Flush();
    }

    // The folders are declared before the books because source and target take their paths from
    // them. Destruction runs in reverse, so the books go before the folders that hold their files.
    TempDir from;
    TempDir to;
    TempDir elsewhere;
    TempDir exported;
    CAddresses source{(from / "address.mdb").string()};
    CAddresses target{(to / "address.mdb").string()};
};

TEST_P(VCardExportTest, ExportThenImportIntoAnEmptyBookGivesEveryEntryBack) {
    CVCardExport exporter(source, GetParam());
    std::vector<std::string> files;
    std::string everyCard;
    for (int id = 1; id <= kEntries; ++id) {
        std::string card;
        ASSERT_TRUE(exporter.AppendEntry(id, card));
        everyCard += card;
        files.push_back(exported.WriteFile(std::to_string(id) + ".vcf", card).string());
    }
    EXPECT_TRUE(exporter.UnreadPictures().empty());
    // The whole book's file holds the same cards, in ID order.
    std::string book;
    EXPECT_EQ(exporter.AppendBook(book), static_cast<std::size_t>(kEntries));
    EXPECT_EQ(book, everyCard);

    RecordingMessageBox boxes;
    SortedAddressList list;
    CVCardDropImport import(target, list);
    EXPECT_EQ(import.Import(files), static_cast<std::size_t>(kEntries));
    EXPECT_TRUE(boxes.shown.empty());

    const std::vector<Row> before = BookRows(source);
    const std::vector<Row> after = BookRows(target);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Stops at the first entry that differs instead of reporting up to 1000 of them. IDs start
        // at 1, hence i + 1.
        ASSERT_EQ(after[i], before[i]) << "entry " << i + 1;
    }
}

TEST_P(VCardExportTest, APictureThatCannotBeReadLeavesOnlyThePictureOut) {
    // Entry 2 has no picture of its own and gets a path with no file behind it; entry 4 loses its
    // BMP to a file that exists but holds no image.
    ASSERT_TRUE(source.SeekID(2));
    source.EditRecord();
    source.SetPicture((elsewhere / "gone.png").string());
    source.SaveRecord();
    ASSERT_TRUE(source.SeekID(4));
    source.EditRecord();
    source.SetPicture(elsewhere.WriteFile("text.png", "no image").string());
    source.SaveRecord();
    CVCardExport exporter(source, GetParam());
    std::string card;
    ASSERT_TRUE(exporter.AppendEntry(2, card));
    ASSERT_TRUE(exporter.AppendEntry(4, card));
    // Both cards were appended to the one string, so a single search covers both.
    EXPECT_EQ(card.find("PHOTO"), std::string::npos);
    // Ten bytes are the first five Cyrillic letters of entry 4's name, two bytes each, so the cut
    // falls between characters.
    EXPECT_NE(card.find("FN:" + RowFor(4).name.substr(0, 10)), std::string::npos);
    EXPECT_EQ(exporter.UnreadPictures(),
              (std::vector<std::string>{(elsewhere / "gone.png").string(),
                                        (elsewhere / "text.png").string()}));
    EXPECT_FALSE(exporter.AppendEntry(kEntries + 1, card));
}

INSTANTIATE_TEST_SUITE_P(Versions, VCardExportTest,
                         ::testing::Values(VCardWriter::Version::V3_0, VCardWriter::Version::V4_0),
                         [](const auto& info) {
                             // GoogleTest wants letters and digits in these names, so the version
                             // is written without its dot.
                             return info.param == VCardWriter::Version::V3_0 ? "vCard30"
                                                                             : "vCard40";
                         });

}  // namespace
