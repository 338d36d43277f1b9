/*
 * Runs whole vCard files, given as byte strings, through VCardNameReader::ReadCardName and
 * compares the UTF-8 name that comes back. The table covers both input syntaxes, charsets, line
 * breaks, the length limit and files with several full names or none. A second test hands UTF-16
 * text straight to ConvertName.
 */
#include "RecordingMessageBox.h"
#include "vcard/VCardNameReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vcard::VCardNameReader;

// Each line passed in must bring its own CRLF, since END:VCARD is appended directly behind it.
std::string Mime(const std::string& lines) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n";
}

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

TEST(VCardNameReaderTest, NameOfADroppedFile) {
    struct Case {
        const char* name;
        std::string bytes;
        // No value means that no reader took the file; an empty string means a card was read but
        // gave no name.
        std::optional<std::string> expected;
    };
    // Without a usable charset, bytes that are not valid UTF-8 are read as single characters, so
    // 0xFC becomes C3 BC. A given ISO-8859-1 splits even the valid pair C3 A9 into two characters.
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
        {"unknown charset read as not given", Mime("FN;CHARSET=KOI8-R:Ren\xc3\xa9\r\n"),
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
    testing_support::RecordingMessageBox boxes;
    for (const Case& c : cases) {
        EXPECT_EQ(VCardNameReader::ReadCardName(c.bytes), c.expected) << c.name;
    }
}

TEST(VCardNameReaderTest, ConvertNameNeverTurnsWideUnitsIntoStrayBytes) {
    // The low byte of U+0141 is 0x41, so plain truncation would give "AAB"; the character has to
    // vanish instead.
    EXPECT_EQ(VCardNameReader::ConvertName(u"A\u0141B", ""), "AB");
    // U+2029 stands for CR and U+2028 for LF, so only the order U+2029, U+2028 counts as one
    // break.
    EXPECT_EQ(VCardNameReader::ConvertName(u"A\u2028\u2029B", ""), "A\r\n\r\nB");
    EXPECT_EQ(VCardNameReader::ConvertName(u"A\u2029\u2028B", ""), "A\r\nB");
}

}  // namespace
