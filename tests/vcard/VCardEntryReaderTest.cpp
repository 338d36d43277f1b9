/*
 * Feeds whole card files, built in memory, to VCardEntryReader::Read and checks the name, address,
 * notes and picture of the entry that comes back. Helpers wrap property lines into a card, and
 * most tests run a table of such texts, naming the failing case in the message. Where a
 * RecordingMessageBox is in scope it catches the boxes the readers raise, and most of those tests
 * end by expecting none. TextFromUnits is the one step tested directly, without a file around it.
 */
#include "Base64Text.h"
#include "RecordingMessageBox.h"
#include "vcard/VCardEntryBuilder.h"
#include "vcard/VCardEntryReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vcard::VCardEntry;
using vcard::VCardEntryReader;

// `lines` must bring its own CR LF after the last property, since END:VCARD is appended directly.
// The fixed version 2.1 means that cases needing 3.0 rules have to write out their own card.
std::string Mime(const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n";
}

// Takes a string rather than a char so that a character of several UTF-8 bytes can be repeated
// whole.
std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// The name only, or nothing when no reader accepts the bytes.
std::optional<std::string> NameOf(const std::string& bytes) {
    // An accepted file without a name gives an empty string, while a refused one gives nullopt;
    // the table below relies on telling the two apart.
    const std::optional<VCardEntry> entry = VCardEntryReader::Read(bytes);
    if (!entry) return std::nullopt;
    return entry->name;
}

TEST(VCardEntryReaderTest, NameOfADroppedFile) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // In the soft line break cases the last "=" of a line is the break and is dropped: "=9A=="
    // followed by "D0=A1" joins to "=9A=D0=A1". In "a==" followed by "b" no two hex digits follow,
    // so the first "=" stays as text. A stated charset beats a guess: the bytes C3 A9 under
    // ISO-8859-1 are two characters, written as C3 83 C2 A9. The cut at 50 counts characters, so
    // 60 two-byte letters keep 100 bytes.
    const Case cases[] = {
        {"msv card", "[vCard\nFN=Ann Smith\n]\n", "Ann Smith"},
        {"msv line break", "[vCard\nFN=Ann\\\nSmith\n]\n", "Ann\r\nSmith"},
        {"mime UTF-8", Mime("FN:Ren\xc3\xa9\r\n"), "Ren\xc3\xa9"},
        {"mime Latin-1 bytes without charset", Mime("FN:M\xfcller\r\n"), "M\xc3\xbcller"},
        {"Windows-1252 fallback", Mime("FN:\x80 Euro\r\n"), "\xe2\x82\xac Euro"},
        {"CHARSET=ISO-8859-1 with quoted-printable",
         Mime("FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=FCrgen\r\n"), "J\xc3\xbcrgen"},
        {"CHARSET=ISO-8859-1 wins over valid UTF-8", Mime("FN;CHARSET=ISO-8859-1:\xc3\xa9\r\n"),
         "\xc3\x83\xc2\xa9"},
        {"CHARSET=UTF-8", Mime("FN;CHARSET=UTF-8;QUOTED-PRINTABLE:Ren=C3=A9\r\n"), "Ren\xc3\xa9"},
        {"CHARSET=WINDOWS-1252", Mime("FN;CHARSET=windows-1252:\x80\r\n"), "\xe2\x82\xac"},
        {"CHARSET=UTF-8: a bad byte alone becomes U+FFFD",
         Mime("FN;CHARSET=UTF-8:Ren\xc3\xa9 \xff M\xc3\xbcller\r\n"),
         "Ren\xc3\xa9 \xef\xbf\xbd M\xc3\xbcller"},
        {"CHARSET=UTF-8: a cut sequence at the end", Mime("FN;CHARSET=utf8:Ann \xc3\r\n"),
         "Ann \xef\xbf\xbd"},
        {"CHARSET=US-ASCII holding UTF-8 keeps it", Mime("FN;CHARSET=US-ASCII:Ren\xc3\xa9\r\n"),
         "Ren\xc3\xa9"},
        {"a soft line break inside \"=XX\" is joined: before the digits",
         Mime("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:- PRIMA;=D0=9F=D0=9E=D0=A0=D0=9A==\r\n"
              "D0=A1;;;\r\n"),
         "\xd0\x9f\xd0\x9e\xd0\xa0\xd0\x9a\xd0\xa1 - PRIMA"},
        {"a soft line break inside \"=XX\" is joined: between the digits",
         Mime("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ren=C3=A=\r\n9\r\n"), "Ren\xc3\xa9"},
        {"\"=\" before a soft line break and no digits stays",
         Mime("FN;ENCODING=QUOTED-PRINTABLE:a==\r\nb\r\n"), "a=b"},
        {"unknown charset read as not given", Mime("FN;CHARSET=X-NONE:Ren\xc3\xa9\r\n"),
         "Ren\xc3\xa9"},
        {"CR LF in quoted-printable is one break",
         Mime("FN;ENCODING=QUOTED-PRINTABLE:Ann=0D=0ASmith\r\n"), "Ann\r\nSmith"},
        {"a lone CR is one break", Mime("FN;ENCODING=QUOTED-PRINTABLE:Ann=0DSmith\r\n"),
         "Ann\r\nSmith"},
        {"cut to 50 characters, never inside a character",
         Mime("FN:" + Repeat("\xc3\xa9", 60) + "\r\n"), Repeat("\xc3\xa9", 50)},
        {"exactly 50 characters", Mime("FN:" + Repeat("a", 50) + "\r\n"), Repeat("a", 50)},
        {"empty full name", Mime("FN:\r\n"), ""},
        {"no full name", Mime("TEL:555\r\n"), ""},
        {"last full name wins", Mime("FN:First\r\nN:X;Y\r\nFN:Last\r\n"), "Last"},
        {"agent's full name is never seen",
         Mime("FN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Assistant\r\nEND:VCARD\r\n"), "Boss"},
        {"first of two cards", Mime("FN:One\r\n") + Mime("FN:Two\r\n"), "One"},
        {"3.0 escapes", "BEGIN:VCARD\nVERSION:3.0\nFN:Doe\\, Jane\nEND:VCARD\n", "Doe, Jane"},
        {"no reader accepts", "just a letter\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    // The recorded boxes are not checked here, because the table also holds input that no reader
    // accepts.
    testing_support::RecordingMessageBox boxes;
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.bytes), c.expected) << c.name;
    }
}

TEST(VCardEntryReaderTest, TreeTextNeverTurnsWideUnitsIntoStrayBytes) {
    // U+0141 has the low byte 0x41, so plain narrowing would give "AAB"; the unit is dropped
    // instead.
    EXPECT_EQ(VCardEntryReader::TextFromUnits(u"A\u0141B"), "AB");
    // U+2028 becomes LF and U+2029 becomes CR, one for one and in the order given. This line
    // therefore yields LF CR, and the next one, with the units swapped, yields CR LF.
    EXPECT_EQ(VCardEntryReader::TextFromUnits(u"A\u2028\u2029B"), "A\n\rB");
    EXPECT_EQ(VCardEntryReader::TextFromUnits(u"A\u2029\u2028B"), "A\r\nB");
    // A unit that fits in one byte is kept: U+00FC comes out as its UTF-8 form C3 BC.
    EXPECT_EQ(VCardEntryReader::TextFromUnits(u"M\u00fcller"), "M\xc3\xbcller");
}

// A card as the exporters of each version write it, with CR LF line ends.
std::string Card(const std::string& version, const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

// A refused file is recorded as a failure but yields an empty entry, so the remaining cases of a
// table still run. Callers that dereference a part of the entry must check that part first.
VCardEntry EntryOf(const std::string& bytes) {
    const std::optional<VCardEntry> entry = VCardEntryReader::Read(bytes);
    EXPECT_TRUE(entry);
    return entry.value_or(VCardEntry{});
}

TEST(VCardEntryReaderTest, NameFromNOrgOrEmailWhenThereIsNoFullName) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The fallback order is FN, N, the first part of ORG, then e-mail, and a blank value gives way
    // to the next. N is stored as family;given;additional;prefix;suffix but shown as prefix,
    // given, additional, family, suffix, so " Doe ;John;Paul;Dr.;Jr." reads "Dr. John Paul Doe
    // Jr.". The charset must be decoded before the parts are split: 0x5C and ';' occur as second
    // bytes of Japanese characters, where they neither escape nor separate anything.
    const Case cases[] = {
        {"phone export: N without FN", Card("2.1", "N:Smith;Ann;;;\r\nTEL;CELL:555 0100\r\n"),
         "Ann Smith"},
        {"every part, trimmed, empty ones left out", Card("3.0", "N: Doe ;John;Paul;Dr.;Jr.\r\n"),
         "Dr. John Paul Doe Jr."},
        {"family name only", Card("2.1", "N:Smith\r\n"), "Smith"},
        {"3.0: several names in a part, an escaped comma kept",
         Card("3.0", "N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.\\,A.C.P.\r\n"),
         "Dr. John Philip Paul Stevenson Jr. M.D.,A.C.P."},
        {"2.1: commas are part of the name", Card("2.1", "N:Smith;Ann,Marie\r\n"),
         "Ann,Marie Smith"},
        {"blank full name passed over", Card("3.0", "FN: \r\nN:Smith;Ann\r\n"), "Ann Smith"},
        {"Japanese: family first, no blank",
         Card("3.0", "N:\xe5\xb1\xb1\xe7\x94\xb0;\xe5\xa4\xaa\xe9\x83\x8e;;;\r\n"),
         "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e"},
        {"Korean: family first, no blank",
         Card("3.0", "N:\xea\xb9\x80;\xeb\xaf\xbc\xec\x88\x98\r\n"),
         "\xea\xb9\x80\xeb\xaf\xbc\xec\x88\x98"},
        {"Latin given name with a Han family name keeps the Western order",
         Card("3.0", "N:\xe7\x8e\x8b;David\r\n"), "David \xe7\x8e\x8b"},
        {"raw Shift_JIS: trail bytes 0x5C are no escapes",
         Card("2.1", "N;CHARSET=SHIFT_JIS:\x83\x5c;\x95\x5c\r\n"), "\xe3\x82\xbd\xe8\xa1\xa8"},
        {"ISO-2022-JP: the ';' inside its escapes splits nothing",
         Card("2.1", "N;CHARSET=ISO-2022-JP:\x1b$B%;\x1b(B;\x1b$B%=\x1b(B\r\n"),
         "\xe3\x82\xbb\xe3\x82\xbd"},
        {"ISO-8859-2 quoted-printable",
         Card("2.1", "N;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:Ko=B3odziej;Pawe=B3\r\n"),
         "Pawe\xc5\x82 Ko\xc5\x82odziej"},
        {"KOI8-R full name", Card("2.1", "FN;CHARSET=KOI8-R:\xf0\xd5\xdb\xcb\xc9\xce\r\n"),
         "\xd0\x9f\xd1\x83\xd1\x88\xd0\xba\xd0\xb8\xd0\xbd"},
        {"escaped semicolon inside a part", Card("3.0", "N:Smith\\;Jones;Ann\r\n"),
         "Ann Smith;Jones"},
        {"ORG only: its first part", Card("3.0", "ORG:Acme Corp.;Sales\r\n"), "Acme Corp."},
        {"empty N gives way to ORG", Card("3.0", "N:;;;;\r\nORG:Acme\r\n"), "Acme"},
        {"e-mail only", Card("3.0", "EMAIL;TYPE=INTERNET:ann@example.com\r\n"), "ann@example.com"},
        {"FN wins over N", Card("3.0", "N:Smith;Ann\r\nFN:Annie Smith\r\n"), "Annie Smith"},
        {"nothing to name it by", Card("3.0", "TEL:555\r\n"), ""},
        {"msv: N without FN", "[vCard\nN=Smith;Ann\n]\n", "Ann Smith"},
        {"msv: O only", "[vCard\nO=Acme;Sales\n]\n", "Acme"},
    };
    testing_support::RecordingMessageBox boxes;
    for (const Case& c : cases) EXPECT_EQ(EntryOf(c.bytes).name, c.expected) << c.name;
    // Fallback names and foreign charsets are ordinary input, so none of these files may raise a
    // box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(VCardEntryReaderTest, WholeFileEncodingsReadLikeUtf8) {
    const std::string utf8 =
        Card("3.0", "FN:Ren\xc3\xa9 \xe5\xb1\xb1\r\nEMAIL:rene@example.com\r\n");
    // Re-encodes the UTF-8 text as UTF-16 so that every variant holds the same characters. Each
    // character becomes a single unit and no surrogate pairs are made, so the text must stay
    // within U+FFFF.
    const auto utf16 = [&utf8](bool bigEndian, bool mark) {
        std::u16string units;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            char32_t cp = c;
            std::size_t length = 1;
            if (c >= 0xE0) {
                // For example, E5 B1 B1 gives 0x5000 | 0xC40 | 0x31 = 0x5C71.
                cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
                length = 3;
            } else if (c >= 0xC0) {
                // For example, C3 A9 gives 0xC0 | 0x29 = 0xE9.
                cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
                length = 2;
            }
            units += static_cast<char16_t>(cp);
            i += length;
        }
        // The mark is U+FEFF in the chosen byte order. Without it the reader has only the pattern
        // of the bytes to recognise UTF-16 by.
        std::string bytes = mark ? (bigEndian ? "\xfe\xff" : "\xff\xfe") : "";
        for (const char16_t unit : units) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            // U+5C71 is written as 5C 71 in big-endian order and as 71 5C in little-endian order.
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    const VCardEntry expected = EntryOf(utf8);
    // The reference itself is checked first; otherwise a misreading shared by all the encodings
    // would pass as agreement.
    ASSERT_EQ(expected.name, "Ren\xc3\xa9 \xe5\xb1\xb1");
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + utf8},
        {"UTF-16 LE with a mark", utf16(false, true)},
        {"UTF-16 BE with a mark", utf16(true, true)},
        {"UTF-16 LE without a mark", utf16(false, false)},
        {"UTF-16 BE without a mark", utf16(true, false)},
        {"msv with a byte-order mark",
         "\xef\xbb\xbf[vCard\nFN=Ren\xc3\xa9 \xe5\xb1\xb1\nEMAIL=rene@example.com\n]\n"},
    };
    testing_support::RecordingMessageBox boxes;
    for (const auto& [what, bytes] : files) {
        const VCardEntry entry = EntryOf(bytes);
        EXPECT_EQ(entry.name, expected.name) << what;
        EXPECT_EQ(entry.address, expected.address) << what;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(VCardEntryReaderTest, TheCardsOwnVersionDecidesWhereverItStands) {
    testing_support::RecordingMessageBox boxes;
    // Alphabetical order, as some desktop programs write: VERSION after a folded FN.
    const std::string alphabetical =
        "BEGIN:VCARD\r\nEMAIL;TYPE=INTERNET,\r\n PREF:jane@example.com\r\n"
        "FN:Doe\\, Jane\r\n  Marie\r\nNOTE:first\\nsecond\r\nVERSION:3.0\r\nEND:VCARD\r\n";
    // VERSION comes last, so the rules for folds and escapes cannot be fixed while FN is first
    // met. Under 3.0 a fold loses its line break and one blank: of the two blanks before "Marie"
    // one remains, and "\," becomes a comma.
    const VCardEntry entry = EntryOf(alphabetical);
    EXPECT_EQ(entry.name, "Doe, Jane Marie");
    EXPECT_EQ(entry.address, "jane@example.com");
    EXPECT_EQ(entry.notes, "first\nsecond");
    // Without VERSION the 2.1 rules hold: no escapes but "\;", the fold's blank kept.
    const VCardEntry old = EntryOf("BEGIN:VCARD\r\nFN:Doe\\, Jane\r\n  Marie\r\nEND:VCARD\r\n");
    // The same FN under 2.1 rules keeps the backslash and both blanks before "Marie".
    EXPECT_EQ(old.name, "Doe\\, Jane  Marie");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(VCardEntryReaderTest, FoldedParameterListsGiveNoMessage) {
    testing_support::RecordingMessageBox boxes;
    const VCardEntry entry =
        EntryOf(Card("3.0",
                     "FN:Ann\r\nTEL;TYPE=HOME:555 0199\r\n"
                     "TEL;TYPE=WORK,\r\n VOICE;\r\n TYPE=PREF\r\n :555 0100\r\n"
                     "NOTE:after\r\n"));
    // The first TEL, 555 0199, has no preference. Getting the second number shows that PREF was
    // read although it stands two folds below the property name and the colon is on a further
    // line.
    EXPECT_EQ(entry.address, "555 0100");
    // The note follows the folded property, so its text shows that reading picked up again at the
    // right line.
    EXPECT_EQ(entry.notes, "after");
    EXPECT_TRUE(boxes.shown.empty());
}

// Base64 text cut into lines of `width`, each line after the first starting with a blank.
std::string Folded(const std::string& text, std::size_t width, const std::string& lineEnd) {
    std::string out;
    // `width` must be above zero or the loop would not advance. The last piece may be shorter, as
    // substr stops at the end of the text, and no line end follows it, so callers add their own.
    for (std::size_t i = 0; i < text.size(); i += width) {
        if (i > 0) out += lineEnd + " ";
        out += text.substr(i, width);
    }
    return out;
}

// The explicit length of 11 is needed because the text holds zero bytes: without it the string
// would end after the first four. The filler brings the picture to 311 bytes, enough for its
// base64 to span six lines of up to 72 characters.
const std::string kJpeg =
    std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + std::string(300, '\x5a');
// The length of 16 likewise carries the zero bytes in the middle, and the filler makes 56 bytes in
// all.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\1');

TEST(VCardEntryReaderTest, InlinePhotosAndTheirFormats) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string format;  // empty: no picture
        std::size_t size;
    };
    // The format is found from the decoded bytes: the GIF and BMP cases give no TYPE and still
    // expect one. The sizes count decoded bytes, such as 6 + 20 = 26 for the GIF and 2 + 60 = 62
    // for the BMP. The name is expected even when the photo yields no picture, so an unusable
    // PHOTO does not cost the rest of the entry.
    const Case cases[] = {
        {"iPhone: folded base64 with CR CR LF",
         Card("3.0", "FN:Ann\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                         Folded(testing_support::Base64Text(kJpeg), 72, "\r\r\n") +
                         "\r\nTEL:555\r\n"),
         "jpeg", kJpeg.size()},
        {"2.1 base64 lines ending in a blank line",
         Card("2.1", "FN:Ann\r\nPHOTO;ENCODING=BASE64;TYPE=PNG:\r\n" +
                         Folded(testing_support::Base64Text(kPng), 60, "\r\n") + "\r\n\r\n"),
         "png", kPng.size()},
        {"4.0 data: URI",
         Card("4.0", "FN:Ann\r\nPHOTO:data:image/png;base64," + testing_support::Base64Text(kPng) +
                         "\r\n"),
         "png", kPng.size()},
        {"GIF",
         Card("3.0", "FN:Ann\r\nPHOTO;ENCODING=b:" +
                         testing_support::Base64Text("GIF89a" + std::string(20, 'x')) + "\r\n"),
         "gif", 26},
        {"BMP",
         Card("3.0", "FN:Ann\r\nPHOTO;ENCODING=b:" +
                         testing_support::Base64Text("BM" + std::string(60, '\0')) + "\r\n"),
         "bmp", 62},
        {"msv GIF",
         "[vCard\nFN=Ann\nPHOTO:GIF,BASE64=<bindata>\n" +
             testing_support::Base64Text("GIF87a" + std::string(9, 'y')) + "\n</bindata>\n]\n",
         "gif", 15},
        {"a URL is not fetched",
         Card("3.0", "FN:Ann\r\nPHOTO;VALUE=uri:http://example.com/a.jpg\r\n"), "", 0},
        {"bytes of no image format",
         Card("3.0", "FN:Ann\r\nPHOTO;ENCODING=b:" + testing_support::Base64Text("not a picture") +
                         "\r\n"),
         "", 0},
        {"the first picture wins",
         Card("3.0", "FN:Ann\r\nPHOTO;ENCODING=b:" + testing_support::Base64Text(kPng) +
                         "\r\nPHOTO;ENCODING=b:" + testing_support::Base64Text(kJpeg) + "\r\n"),
         "png", kPng.size()},
    };
    for (const Case& c : cases) {
        testing_support::RecordingMessageBox boxes;
        const VCardEntry entry = EntryOf(c.bytes);
        EXPECT_EQ(entry.name, "Ann") << c.name;
        if (c.format.empty()) {
            EXPECT_FALSE(entry.picture) << c.name;
        } else {
            // An assertion rather than an expectation, since the next lines dereference the
            // picture.
            ASSERT_TRUE(entry.picture) << c.name;
            EXPECT_EQ(entry.picture->format, c.format) << c.name;
            EXPECT_EQ(entry.picture->bytes.size(), c.size) << c.name;
        }
        EXPECT_TRUE(boxes.shown.empty()) << c.name;
    }
    // Relies on the iPhone case standing first in the table. The loop compared sizes; here the
    // bytes themselves must survive the odd CR CR LF folds.
    const VCardEntry iphone = EntryOf(cases[0].bytes);
    EXPECT_EQ(std::string(iphone.picture->bytes.begin(), iphone.picture->bytes.end()), kJpeg);
    // The telephone line comes right after the photo, so this shows that the base64 text ended
    // where it should and did not swallow the next property.
    EXPECT_EQ(iphone.address, "555");
}

TEST(VCardEntryReaderTest, TheAddressToCall) {
    // Used to show that an overlong address is skipped in favour of the next candidate, even when
    // it is the preferred one; a cut address would reach someone else or nobody.
    const std::string tooLong = std::string(40, 'a') + "@example.com";  // 52 characters
    struct Case {
        const char* name;
        std::string bytes;
        const char* address;
    };
    // Any usable e-mail comes before any telephone, even one marked PREF; within a kind the
    // preferred one wins, then the first in the file. Version 4.0 ranks by number instead: with
    // none, 2, 1 and 1 the third address wins, and TYPE=pref counts for nothing. Candidates that
    // cannot be called are skipped before the choice is made: "12" has fewer than three digits, so
    // "(0) 30/123.4" is taken, with its punctuation kept.
    const Case cases[] = {
        {"2.1: preferred e-mail",
         Card("2.1", "EMAIL;INTERNET:a@x.org\r\nEMAIL;INTERNET;PREF:b@x.org\r\nTEL;PREF:555\r\n"),
         "b@x.org"},
        {"2.1: first e-mail when none is preferred",
         Card("2.1", "TEL;PREF:555\r\nEMAIL:a@x.org\r\nEMAIL:b@x.org\r\n"), "a@x.org"},
        {"2.1: preferred telephone without e-mail",
         Card("2.1", "TEL;HOME:555 1\r\nTEL;WORK;PREF:555 2\r\n"), "555 2"},
        {"3.0: TYPE=pref in lower case",
         Card("3.0", "TEL;TYPE=cell:555 1\r\nTEL;TYPE=work,pref:555 2\r\n"), "555 2"},
        {"first telephone", Card("3.0", "TEL:(555) 123\r\nTEL:555 2\r\n"), "(555) 123"},
        {"4.0: lowest PREF, ties in file order",
         Card("4.0",
              "EMAIL:a@x.org\r\nEMAIL;PREF=2:b@x.org\r\nEMAIL;PREF=1:c@x.org\r\n"
              "EMAIL;PREF=1:d@x.org\r\n"),
         "c@x.org"},
        {"4.0: TYPE=pref is no preference there",
         Card("4.0", "EMAIL:a@x.org\r\nEMAIL;TYPE=pref:b@x.org\r\n"), "a@x.org"},
        {"4.0: tel: URI loses its scheme and parameters",
         Card("4.0", "TEL;VALUE=uri;TYPE=voice:tel:555-0100;ext=12\r\n"), "555-0100"},
        {"too long an address is passed over, never cut",
         Card("3.0", "EMAIL;TYPE=pref:" + tooLong + "\r\nEMAIL:short@x.org\r\n"), "short@x.org"},
        {"every e-mail too long: the telephone",
         Card("3.0", "EMAIL:" + tooLong + "\r\nTEL:555\r\n"), "555"},
        {"IMPP user@host counts as an e-mail",
         Card("3.0", "TEL;TYPE=pref:555\r\nIMPP;TYPE=pref:xmpp:ann@jabber.example.org\r\n"),
         "ann@jabber.example.org"},
        {"X-SIP loses its scheme", Card("2.1", "X-SIP:sip:ann@sip.example.com\r\n"),
         "ann@sip.example.com"},
        {"IMPP that is no user@host is passed over",
         Card("3.0", "IMPP:skype:ann.smith\r\nTEL:555\r\n"), "555"},
        {"a number of neither set", Card("3.0", "TEL:+1 555 0100\r\n"), "+1 555 0100"},
        {"an e-mail is its bare address, without display name and brackets",
         Card("2.1", "EMAIL:\"Omega\" <omega@example.com>\r\n"), "omega@example.com"},
        {"an e-mail that is no address is passed over",
         Card("3.0", "EMAIL;TYPE=pref:ask at the desk\r\nTEL:555\r\n"), "555"},
        {"a telephone that is words is passed over",
         Card("2.1", "TEL;HOME;PREF:ask Jenny for Lisa's number\r\nTEL;WORK:+49 30 1234\r\n"),
         "+49 30 1234"},
        {"every telephone words: no address",
         Card("2.1", "TEL;HOME:ask Jenny for Lisa's number\r\n"), ""},
        {"fewer than three digits is no number", Card("3.0", "TEL:12\r\nTEL:(0) 30/123.4\r\n"),
         "(0) 30/123.4"},
        {"no address at all", Card("3.0", "FN:Ann\r\n"), ""},
        {"msv: preferred telephone", "[vCard\nT:HOME=555 1\nT:WORK,PREF=555 2\n]\n", "555 2"},
        {"msv: e-mail before telephone", "[vCard\nT:PREF=555\nEMAIL=ann@x.org\n]\n", "ann@x.org"},
    };
    testing_support::RecordingMessageBox boxes;
    for (const Case& c : cases) {
        const VCardEntry entry = EntryOf(c.bytes);
        // An empty string stands for a card with nothing to call, which is still a valid entry.
        EXPECT_EQ(entry.address, c.address) << c.name;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(VCardEntryReaderTest, NotesAreJoinedAndCut) {
    // Several NOTE properties are joined by one LF in file order, and the escaped "\n" inside the
    // second gives the same kind of break.
    EXPECT_EQ(EntryOf(Card("3.0", "NOTE:one\r\nNOTE:two\\nlines\r\n")).notes, "one\ntwo\nlines");
    // Line breaks in notes come out as a bare LF, unlike those in names, which the first table
    // expects as CR LF.
    EXPECT_EQ(EntryOf(Card("2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\r\n")).notes, "a\nb");
    // The byte B3 is U+0142 in ISO-8859-2, hence C5 82 in UTF-8; a note's charset is honoured just
    // as a name's is.
    EXPECT_EQ(EntryOf(Card("2.1", "NOTE;CHARSET=ISO-8859-2:\xb3\r\n")).notes, "\xc5\x82");
    EXPECT_EQ(EntryOf("[vCard\nNOTE=msv\\\nnote\n]\n").notes, "msv\nnote");
    const std::string notes =
        EntryOf(Card("3.0", "NOTE:" + Repeat("\xc3\xa9", 70000) + "\r\n")).notes;
    // The limit counts characters, not bytes: the 70000 letters take 140000 bytes, and the cut
    // must leave whole two-byte letters. The input has to stay longer than kMaxNotesCharacters for
    // this to test the cut at all.
    EXPECT_EQ(notes, Repeat("\xc3\xa9", vcard::VCardEntryBuilder::kMaxNotesCharacters));
}

}  // namespace
