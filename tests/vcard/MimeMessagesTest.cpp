/*
 * Pins which message boxes appear while vCard text is parsed. The first test feeds ParseMime a
 * table of inputs and compares its result, the card it hands back and the boxes that a
 * RecordingMessageBox caught. The second gives ParseMsv a list to collect its messages, then reads
 * a mime file through VCardEntryReader, and expects no box from either.
 */
#include "RecordingMessageBox.h"
#include "vcard/MimeReader.h"
#include "vcard/MsvReader.h"
#include "vcard/VCardEntryReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::RecordingMessageBox;

std::vector<std::string> Texts(const RecordingMessageBox& boxes) {
    std::vector<std::string> texts;
    for (const auto& request : boxes.shown) texts.push_back(request.text);
    return texts;
}

TEST(MimeMessagesTest, FirstThreeErrorsOfAParseAreShownAsOkBoxesWithTheCaption) {
    struct Case {
        const char* name;
        std::string input;
        bool accepted;
        bool card;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"empty buffer", "", false, false, {"syntax error at line 1"}},
        {"letter", "Dear Ann,\nno card here.\n", false, false, {"syntax error at line 3"}},
        {"version and 3.0 names pass silently",
         "BEGIN:VCARD\nVERSION:3.0\nPRODID:x\nNICKNAME:y\nFN:A\nEND:VCARD\n",
         true,
         true,
         {}},
        {"five faulty lines, three boxes",
         "BEGIN:VCARD\nA:1\nB:2\nC:3\nD:4\nE:5\nFN:x\nEND:VCARD\n",
         true,
         true,
         {"syntax error at line 2", "syntax error at line 3", "syntax error at line 4"}},
        {"a fault in a later card is still found",
         "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFOO:1\nEND:VCARD\n",
         true,
         true,
         {"syntax error at line 5"}},
        {"card closed, then a fault outside",
         "BEGIN:VCARD\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\n",
         false,
         true,
         {"syntax error at line 6"}},
        {"stack overflow",
         "BEGIN:VCARD\n" +
             [] {
                 std::string nested;
                 for (int i = 0; i < 6; ++i) nested += "AGENT:\nBEGIN:VCARD\n";
                 return nested;
             }(),
         false,
         false,
         {"yacc stack overflow at line 11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts with an empty list, so boxes of an earlier input
        // cannot count towards this one.
        RecordingMessageBox boxes;
        std::unique_ptr<vcard::VCardObject> card;
        EXPECT_EQ(vcard::ParseMime(c.input.data(), c.input.size(), card), c.accepted);
        EXPECT_EQ(card != nullptr, c.card);
        EXPECT_EQ(Texts(boxes), c.boxes);
        for (const auto& request : boxes.shown) {
            EXPECT_EQ(request.caption, "Mirabold Talvex Address Book");
            EXPECT_EQ(request.flags, platform::MB_OK);
        }
    }
}

TEST(MimeMessagesTest, MsvReaderShowsNothingAndKeepsItsMessages) {
    RecordingMessageBox boxes;
    const std::string input = "[vCard\nADR=x\nT:WAVE=1\nFN=Ann\n]\n";
    std::unique_ptr<vcard::VCardObject> card;
    std::vector<std::string> messages;
    EXPECT_TRUE(vcard::ParseMsv(input.data(), input.size(), card, &messages));
    EXPECT_TRUE(card);
    EXPECT_EQ(messages, (std::vector<std::string>{"syntax error at line 2",
                                                  "unknown flag name \"WAVE\" at line 3",
                                                  "syntax error at line 3"}));

    // The import offers a mime file to the msv reader first; its refusal shows nothing.
    const auto entry = vcard::VCardEntryReader::Read("BEGIN:VCARD\nFN:Ann\nEND:VCARD\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Ann");
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
