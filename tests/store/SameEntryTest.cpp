// When an import takes a card for an entry the book already holds.
#include "store/CAddresses.h"
#include "store/CKnownEntries.h"
#include "store/SameEntry.h"
#include "support/OrderTakingList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SameEntryTest, NamesByTheListsOrderAndAddressesByTheirKind) {
    struct Row {
        const char* nameA;
        const char* addressA;
        const char* nameB;
        const char* addressB;
        bool same;
    };
    const Row rows[] = {
        {"Ann Smith", "ann@example.com", "Ann Smith", "ann@example.com", true},
        // Names: case is ignored, accents count.
        {"Ann Smith", "ann@example.com", "ANN smith", "ann@example.com", true},
        {"Ren\xc3\xa9", "1234", "Rene", "1234", false},
        {"Ren\xc3\xa9", "1234", "REN\xc3\x89", "1234", true},
        {"Ann Smith", "", "Ann  Smith", "", false},
        // E-mail addresses ignore case and the blanks around them.
        {"Ann", "Ann@Example.COM", "Ann", " ann@example.com\t", true},
        {"Ann", "ann@example.com", "Ann", "ann@example.org", false},
        {"Ann", "\xc3\x84nn@example.com", "Ann", "\xc3\xa4nn@example.com", true},
        // Telephone numbers by their digits.
        {"Bo", "555-0100", "Bo", "(555) 0100", true},
        {"Bo", "+49 30 1234", "Bo", "4930-1234", true},
        {"Bo", "555-0100", "Bo", "555-0101", false},
        {"Bo", "555,,0100&", "Bo", "5550100", true},
        // Anything else exactly, blanks around it aside.
        {"Cy", "10.0.0.1", "Cy", " 10.0.0.1 ", true},
        {"Cy", "10.0.0.1", "Cy", "10.0.0.01", false},
        {"Cy", "host.example", "Cy", "HOST.example", false},
        {"Cy", "", "Cy", "  ", true},
        // Kinds never mix: digits of a host name are no telephone number.
        {"Cy", "555-0100", "Cy", "555.0100", false},
        // The same name with another address is another entry.
        {"Dee", "dee@example.com", "Dee", "555-0100", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SameEntry(row.nameA, row.addressA, row.nameB, row.addressB), row.same)
            << row.nameA << " / " << row.addressA << " vs " << row.nameB << " / " << row.addressB;
        EXPECT_EQ(SameEntry(row.nameB, row.addressB, row.nameA, row.addressA), row.same);
    }
}

// The same answers whether the book keeps its list order (names looked up by key) or not (the
// book's names read once).
TEST(SameEntryTest, KnownEntriesAreTheBooksAndThoseAddedSince) {
    for (const bool keptOrder : {false, true}) {
        SCOPED_TRACE(keptOrder ? "list order kept" : "no list order");
        testing_support::TempDir dir;
        CAddresses book((dir / "address.mdb").string());
        ASSERT_TRUE(book.OpenOrCreate());
        const char* const rows[][2] = {
            {"Ann Smith", "ann@example.com"}, {"Ann Smith", "555-0100"}, {"Bo", "10.0.0.2"}};
        for (int i = 0; i < 3; ++i) {
            book.NewRecord();
            book.SetID(i + 1);
            book.SetName(rows[i][0]);
            book.SetAddress(rows[i][1]);
            book.SaveRecord();
        }
        if (keptOrder) {
            testing_support::OrderTakingList list;
            book.FillAddressList(list);
            ASSERT_TRUE(list.inOrder);
        }
        EXPECT_TRUE(CKnownEntries::BookHolds(book, "ANN SMITH", "(555) 0100"));
        EXPECT_FALSE(CKnownEntries::BookHolds(book, "Ann Smith", "10.0.0.2"));
        EXPECT_TRUE(CKnownEntries::BookHolds(book, "bo", "10.0.0.2 "));
        CKnownEntries known(book);
        EXPECT_TRUE(known.Contains("ann smith", "ANN@example.com"));
        EXPECT_TRUE(known.Contains("Ann Smith", "555 0100"));
        EXPECT_FALSE(known.Contains("Ann Smith", "10.0.0.2"));
        EXPECT_FALSE(known.Contains("Cy", "10.0.0.2"));
        known.Add("Cy", "10.0.0.2");
        EXPECT_TRUE(known.Contains("CY", " 10.0.0.2"));
        // An entry added under a name the book shortened is known by the name asked about.
        const std::string longName(60, 'x');
        book.NewRecord();
        book.SetName(longName.substr(0, 50));
        book.SetAddress("10.0.0.9");
        book.SaveRecord();
        known.Add(longName, "10.0.0.9");
        EXPECT_TRUE(known.Contains(longName, "10.0.0.9"));
        // A row deleted after the book was read matches nothing.
        ASSERT_TRUE(book.SeekID(3));
        book.DeleteRecord();
        EXPECT_FALSE(known.Contains("Bo", "10.0.0.2"));
    }
}

}  // namespace
