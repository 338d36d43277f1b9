// The cards the export writes, checked against the grammar of RFC 2426 (vCard 3.0) and
// RFC 6350 (vCard 4.0) and read back with the book's own reader.
#include "RecordingMessageBox.h"
#include "platform/text/Utf8.h"
#include "vcard/VCardEntryReader.h"
#include "vcard/VCardWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vcard::VCardEntry;
using vcard::VCardEntryReader;
using vcard::VCardPicture;
using vcard::VCardWriter;
using Version = VCardWriter::Version;

// The dash belongs to names but not to base64, so IsBase64, which also uses this test, has to
// refuse it separately.
bool IsAlphaDigitDash(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}
bool IsWsp(char c) { return c == ' ' || c == '\t'; }
// Where char is signed, bytes from 0x80 up are negative, and without the cast this comparison
// would fail for all of them.
bool IsNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// VALUE-CHAR = WSP / VCHAR / NON-ASCII (RFC 2426 section 4, RFC 6350 section 3.3).
bool IsValueChar(char c) { return IsWsp(c) || (c >= 0x21 && c <= 0x7E) || IsNonAscii(c); }
// SAFE-CHAR = WSP / "!" / %x23-39 / %x3C-7E / NON-ASCII (RFC 6350 section 3.3; the 3.0
// param-value is the same set).
bool IsSafeChar(char c) {
    return IsWsp(c) || c == '!' || (c >= 0x23 && c <= 0x39) || (c >= 0x3C && c <= 0x7E) ||
           IsNonAscii(c);
}

// One content line: [group "."] name *(";" param) ":" value, where name is an iana-token or
// x-name (1*(ALPHA / DIGIT / "-")), and param = param-name "=" param-value *("," param-value).
struct ContentLine {
    // The name is kept as written, so the comparisons in GrammarFaults depend on case.
    std::string name;
    // One string for each parameter, name and value together, such as "TYPE=INTERNET"; a comma
    // list stays in one piece.
    std::vector<std::string> params;
    // Still escaped, exactly as it stands after the colon.
    std::string value;
};

// Reads the line from left to right with a single index: name, then parameters while a semicolon
// follows, then the colon and the rest. "TEL;VALUE=text:555-0100" gives the name TEL, one
// parameter "VALUE=text" and the value "555-0100". On failure `why` receives the reason and
// nothing is returned; on success `why` is left alone.
std::optional<ContentLine> ParseContentLine(std::string_view line, std::string* why) {
    ContentLine out;
    std::size_t i = 0;
    while (i < line.size() && IsAlphaDigitDash(line[i])) ++i;
    // The comma operator stores the reason first and then yields nullopt as the result; the other
    // failures below work the same way.
    if (i == 0) return *why = "no name", std::nullopt;
    out.name = line.substr(0, i);
    while (i < line.size() && line[i] == ';') {
        // Steps over the semicolon and remembers where the parameter name begins, so that an empty
        // name can be told from a present one.
        const std::size_t start = ++i;
        while (i < line.size() && IsAlphaDigitDash(line[i])) ++i;
        if (i == start || i >= line.size() || line[i] != '=')
            return *why = "param-name \"=\"", std::nullopt;
        ++i;
        while (i < line.size() && IsSafeChar(line[i])) ++i;
        // The value ended at the first byte outside SAFE-CHAR. Semicolon and colon are both
        // outside, so they close a parameter, while a comma is inside and stays in it.
        out.params.emplace_back(line.substr(start, i - start));
    }
    if (i >= line.size() || line[i] != ':')
        return *why = "\":\" after name and params", std::nullopt;
    // Only the first colon outside the parameters separates; later ones, as in a data URI, belong
    // to the value.
    out.value = line.substr(i + 1);
    for (const char c : out.value) {
        if (!IsValueChar(c)) return *why = "a value byte outside VALUE-CHAR", std::nullopt;
    }
    return out;
}

// text-value of RFC 2426 (SAFE-CHAR / ":" / DQUOTE / ESCAPED-CHAR, ESCAPED-CHAR = "\\" / "\;" /
// "\," / "\n"), or text of RFC 6350 (TEXT-CHAR: "\\" / "\," / "\n" / WSP / NON-ASCII / %x21-2B /
// %x2D-5B / %x5D-7E); `component` takes RFC 6350's component, where ";" is escaped too, and a
// separator (`separators`) stands unescaped between the parts of a compound value.
bool IsText(std::string_view value, bool semicolonEscaped, std::string_view separators = {}) {
    // Goes byte by byte and takes a backslash together with the byte behind it, so an escaped
    // comma or semicolon never reaches the checks for bare ones.
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            // A backslash at the very end escapes nothing and makes the text invalid.
            if (++i >= value.size()) return false;
            const char e = value[i];
            // An escaped semicolon is accepted only where the caller says semicolons are escaped;
            // elsewhere it counts as a wrong escape, though a bare semicolon is then allowed.
            if (e != '\\' && e != ',' && e != 'n' && e != 'N' && !(semicolonEscaped && e == ';'))
                return false;
            continue;
        }
        // Has to come before the two refusals below, or the commas and semicolons that divide the
        // parts of N would be rejected.
        if (separators.find(c) != std::string_view::npos) continue;
        if (c == ',') return false;
        if (c == ';' && semicolonEscaped) return false;
        if (!IsValueChar(c)) return false;
    }
    return true;
}

bool IsBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    // Padding may be one or two signs, at the end. In "QQ==" the first sign is at 2 and 2 + 2 is
    // not below 4, so it passes; in "Q===" it is at 1 and 3 is below 4, so it fails.
    const std::size_t pad = text.find('=');
    if (pad != std::string_view::npos &&
        (pad + 2 < text.size() || text.find_first_not_of('=', pad) != std::string_view::npos))
        return false;
    // Without padding `pad` is npos and substr takes the whole text.
    for (const char c : text.substr(0, pad)) {
        if (!IsAlphaDigitDash(c) && c != '+' && c != '/') return false;
        if (c == '-') return false;
    }
    return true;
}

// Checks a whole card: physical lines of at most 75 octets ending in CRLF (RFC 6350 section
// 3.2, RFC 2426 section 2.6), UTF-8 throughout, the content lines after unfolding, BEGIN and
// VERSION first and END last, FN and N present (both required in 3.0), and the value of every
// property by its own rule. Answers what is wrong, empty when nothing is.
std::string GrammarFaults(const std::string& card, Version version) {
    // The two versions differ in the VERSION line, in whether semicolons are escaped in plain
    // text, and in the form of PHOTO and TEL; this flag selects between them.
    const bool v4 = version == Version::V4_0;
    if (!platform::text::IsValidUtf8(card)) return "not UTF-8";
    // The lines after unfolding. They are owned strings because continuation lines are appended to
    // them.
    std::vector<std::string> logical;
    std::size_t at = 0;
    while (at < card.size()) {
        const std::size_t end = card.find("\r\n", at);
        if (end == std::string::npos) return "a line without CRLF";
        // Measured without its CRLF, which does not count towards the 75 octets.
        const std::string_view physical(card.data() + at, end - at);
        if (physical.size() > VCardWriter::kMaxLineOctets) return "a line over 75 octets";
        // The search above stopped at the first CRLF pair, so any CR or LF left in the line stands
        // alone.
        if (physical.find_first_of("\r\n") != std::string_view::npos) return "a bare CR or LF";
        // A leading blank or tab marks a continuation. Just that one character is removed, so a
        // blank that belongs to the text survives when it follows the fold mark.
        if (!physical.empty() && IsWsp(physical[0])) {
            if (logical.empty()) return "a fold before the first line";
            logical.back().append(physical.substr(1));
        } else {
            logical.emplace_back(physical);
        }
        at = end + 2;
    }
    // Checked before the fixed positions below, so that reading logical[1] stays within the
    // vector.
    if (logical.size() < 4) return "too few lines";
    if (logical.front() != "BEGIN:VCARD") return "BEGIN:VCARD not first";
    if (logical[1] != (v4 ? "VERSION:4.0" : "VERSION:3.0")) return "VERSION not second";
    if (logical.back() != "END:VCARD") return "END:VCARD not last";
    bool fn = false;
    bool n = false;
    // Skips BEGIN and VERSION at the front and END at the back, which have been checked already.
    for (std::size_t i = 2; i + 1 < logical.size(); ++i) {
        std::string why;
        const std::optional<ContentLine> line = ParseContentLine(logical[i], &why);
        if (!line) return "line \"" + logical[i] + "\": " + why;
        const std::string& name = line->name;
        const std::string& value = line->value;
        if (name == "FN" || name == "NOTE" || name == "X-VELMORA-ADDRESS" ||
            name == "X-VELMORA-CONNECT-TYPE" || name == "TEL" || name == "EMAIL") {
            // Version 3.0 demands that semicolons be escaped in plain text, 4.0 does not, hence
            // the negated flag.
            if (!IsText(value, !v4)) return name + " is no text value: " + value;
            fn = fn || name == "FN";
        } else if (name == "N") {
            // Five components separated by ";", each a list separated by ",".
            if (!IsText(value, true, ";,")) return "N is no compound text value";
            // Counts bare semicolons and jumps over whatever follows a backslash.
            // "O\,Neil;Jean-Luc;;;" has four, which makes five components, the last three empty.
            std::size_t separators = 0;
            for (std::size_t j = 0; j < value.size(); ++j) {
                if (value[j] == '\\')
                    ++j;
                else if (value[j] == ';')
                    ++separators;
            }
            if (separators != 4) return "N has not five components";
            n = true;
        } else if (name == "PHOTO") {
            if (v4) {
                // A data URI (RFC 2397) with a media type and base64 data.
                const std::string prefix = "data:image/";
                // The order of the tests below matters: once the prefix is known to match, the
                // first comma lies at 11 or later, so going back 7 characters to look for
                // ";base64" cannot wrap below zero.
                const std::size_t comma = value.find(',');
                if (value.rfind(prefix, 0) != 0 || comma == std::string::npos ||
                    value.substr(comma - 7, 7) != ";base64" || !line->params.empty())
                    return "PHOTO is no data URI";
                // The base64 check covers what follows the comma; in 3.0 the whole value is
                // base64.
                if (!IsBase64(std::string_view(value).substr(comma + 1))) return "bad base64";
            } else {
                // photo-param: ENCODING=b and TYPE=an image type.
                if (line->params.size() != 2 || line->params[0] != "ENCODING=b" ||
                    line->params[1].rfind("TYPE=", 0) != 0)
                    return "PHOTO parameters";
                if (!IsBase64(value)) return "bad base64";
            }
        } else {
            // Unknown names count as faults, so a property newly added to the writer must get its
            // rule here as well.
            return "an unexpected property " + name;
        }
        // An EMAIL may have no parameter at all or exactly TYPE=INTERNET; this check does not ask
        // for the version.
        if (name == "EMAIL" && line->params != std::vector<std::string>{} &&
            line->params != std::vector<std::string>{"TYPE=INTERNET"})
            return "EMAIL parameters";
        // Version 4.0 needs exactly this one parameter, because the number is written as free
        // text. TEL parameters in 3.0 are not checked.
        if (name == "TEL" && v4 && line->params != std::vector<std::string>{"VALUE=text"})
            return "a 4.0 TEL without VALUE=text";
    }
    if (!fn) return "no FN";
    if (!n) return "no N";
    // An empty string reports success, so the test can compare with "" and print the fault when
    // there is one.
    return {};
}

std::vector<unsigned char> Bytes(std::string_view text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A small BMP: file header, 40-byte information header and one 2x2 24-bit image.
std::vector<unsigned char> Bmp() {
    // The counts given to the string constructors here are needed because the data contains zero
    // bytes, at which a plain literal would be cut off.
    std::string bytes("BM", 2);
    bytes += std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12);
    bytes += std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 16);
    bytes += std::string(24, '\0');
    bytes += std::string(16, '\x7f');
    return Bytes(bytes);
}

std::vector<unsigned char> Png() {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Stepping by 7 modulo 256 passes through every byte value. With the 16 bytes above the
    // picture has 716 bytes, which become 956 base64 characters, so the PHOTO line must be folded
    // many times.
    for (int i = 0; i < 700; ++i) bytes += static_cast<char>(i * 7);
    return Bytes(bytes);
}

std::string Repeat(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// One entry to write and read back. The two optional fields are filled where the round trip is
// meant to change the text.
struct Case {
    const char* label;
    VCardEntry entry;
    // What the reader gives back, when not the entry's own values.
    std::optional<std::string> readName;
    // Used for notes whose line breaks come back as a plain LF or whose control characters are
    // dropped.
    std::optional<std::string> readNotes;
};

// Takes its strings by value and moves them in, which lets the table below pass temporaries
// without another copy.
VCardEntry Entry(std::string name, std::string address, std::string type, std::string notes = {},
                 std::optional<VCardPicture> picture = std::nullopt) {
    VCardEntry entry;
    entry.name = std::move(name);
    entry.address = std::move(address);
    entry.connectType = std::move(type);
    entry.notes = std::move(notes);
    entry.picture = std::move(picture);
    return entry;
}

// Rows with two empty braces must come back unchanged. That includes a name with CR LF, which
// keeps it, while "a\r\nb\rc" in a note returns as "a\nb\nc". The long multibyte name has 40
// characters of three bytes, a blank and 9 of two, 139 octets in all, so it cannot fit on one
// line.
std::vector<Case> Cases() {
    return {
        {"plain", Entry("Ann Smith", "ann@example.com", "TCP/IP"), {}, {}},
        {"IP address", Entry("Bob", "10.0.0.1", "TCP/IP"), {}, {}},
        {"modem number", Entry("Carl Jones", "555-0100 (2)", "Modem"), {}, {}},
        {"empty address and type", Entry("Dora", "", ""), {}, {}},
        {"no name", Entry("", "ann@example.com", "TCP/IP"), {}, {}},
        {"a blank name", Entry("  ", "ann@example.com", "TCP/IP"), {}, {}},
        {"non-ASCII name",
         Entry("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m", "z@example.org", "TCP/IP"),
         {},
         {}},
        {"CJK name",
         Entry("\xe7\x8e\x8b \xe5\xb0\x8f\xe6\x98\x8e", "w@example.cn", "TCP/IP"),
         {},
         {}},
        {"escapes in every text",
         Entry("Doe, Jane; \\x", "a;b,c\\d", "TCP; odd", "one, two; three \\ four"),
         {},
         {}},
        {"address kept with its blanks", Entry("Eve", "  10.0.0.2 ", "TCP"), {}, {}},
        {"name on two lines", Entry("Ann\r\nSmith", "a@b.example", "TCP/IP"), {}, {}},
        {"long note with line breaks",
         Entry("Fay", "f@example.com", "TCP/IP",
               Repeat("Line with \xc3\xa9 accents and more words to fold.\n", 40) + "end"),
         {},
         {}},
        {"note with CR LF", Entry("Gus", "g@example.com", "TCP/IP", "a\r\nb\rc"), {}, "a\nb\nc"},
        {"control characters left out", Entry("Hal\x01", "h@example.com", "TCP/IP", "x\x02y"),
         "Hal", "xy"},
        {"long multibyte name folds between characters",
         Entry(Repeat("\xe2\x82\xac", 40) + " " + Repeat("\xc3\xa9", 9), "e@example.com", "TCP/IP"),
         {},
         {}},
        {"PNG picture",
         Entry("Ivy", "i@example.com", "TCP/IP", "n", VCardPicture{"png", "png", Png()}),
         {},
         {}},
        {"BMP picture",
         Entry("Jon", "5550101", "Modem", "", VCardPicture{"bmp", "bmp", Bmp()}),
         {},
         {}},
    };
}

class VCardWriterTest : public ::testing::TestWithParam<Version> {};

// Runs once for each version. A card is checked twice, by the grammar checks above and by the
// reader, so a mistake that writer and reader share can still be caught by the grammar.
TEST_P(VCardWriterTest, EveryCardFollowsTheGrammarAndReadsBack) {
    const VCardWriter writer(GetParam());
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.label);
        std::string card;
        writer.Write(c.entry, card);
        EXPECT_EQ(GrammarFaults(card, GetParam()), "") << card;
        // Made anew for each case, so a message box from one case is not counted against the next.
        testing_support::RecordingMessageBox boxes;
        const std::optional<VCardEntry> read = VCardEntryReader::Read(card);
        ASSERT_TRUE(read.has_value()) << card;
        // The streamed text is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        EXPECT_EQ(read->name, c.readName.value_or(c.entry.name));
        EXPECT_EQ(read->address, c.entry.address);
        EXPECT_EQ(read->connectType, c.entry.connectType);
        EXPECT_EQ(read->notes, c.readNotes.value_or(c.entry.notes));
        // Fatal, because the comparisons below dereference both pictures once one is known to be
        // there.
        ASSERT_EQ(read->picture.has_value(), c.entry.picture.has_value());
        if (read->picture) {
            EXPECT_EQ(read->picture->format, c.entry.picture->format);
            EXPECT_EQ(read->picture->bytes, c.entry.picture->bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VCardWriterTest, ::testing::Values(Version::V3_0, Version::V4_0),
                         [](const auto& info) {
                             // GoogleTest allows no dot in the name of a parameterised test, so
                             // the version number is written without one.
                             return info.param == Version::V3_0 ? "vCard30" : "vCard40";
                         });

TEST(VCardWriterLinesTest, AddressGoesToEmailTelOrOnlyTheExactProperty) {
    struct Row {
        const char* address;
        const char* type;
        Version version;
        const char* expected;  // the standard property's line, empty for none
    };
    // The type decides together with the address: with TCP/IP the address containing an at sign
    // becomes EMAIL, while a bare IP address or host name gets no standard property. A modem
    // number becomes TEL, but an empty one does not.
    const Row rows[] = {
        {"ann@example.com", "TCP/IP", Version::V3_0, "EMAIL;TYPE=INTERNET:ann@example.com"},
        {"ann@example.com", "TCP/IP", Version::V4_0, "EMAIL:ann@example.com"},
        {"555-0100", "Modem", Version::V3_0, "TEL:555-0100"},
        {"555-0100", "Modem", Version::V4_0, "TEL;VALUE=text:555-0100"},
        {"10.0.0.1", "TCP/IP", Version::V3_0, ""},
        {"host.example", "TCP/IP", Version::V4_0, ""},
        {"", "Modem", Version::V3_0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        std::string card;
        VCardWriter(row.version).Write(Entry("A B", row.address, row.type), card);
        // The line breaks on both sides make this match a complete line, so an altered or folded
        // address would not pass. It is expected for the empty address as well.
        EXPECT_NE(card.find("\r\nX-VELMORA-ADDRESS:" + std::string(row.address) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(card.find("\r\nX-VELMORA-CONNECT-TYPE:" + std::string(row.type) + "\r\n"),
                  std::string::npos);
        const bool email = card.find("\r\nEMAIL") != std::string::npos;
        const bool tel = card.find("\r\nTEL") != std::string::npos;
        // Neither EMAIL nor TEL may appear here in any form, which is why the search above uses
        // just the beginning of the line.
        if (*row.expected == '\0') {
            EXPECT_FALSE(email || tel) << card;
        } else {
            EXPECT_NE(card.find("\r\n" + std::string(row.expected) + "\r\n"), std::string::npos)
                << card;
        }
    }
}

TEST(VCardWriterLinesTest, NameSplitsIntoFamilyAndGivenNames) {
    struct Row {
        const char* name;
        const char* nLine;
    };
    // The last word is the family name and the words before it are given names joined by commas,
    // so "Ann Marie  Smith" gives "Smith;Ann,Marie" and the double blank adds no empty name. A
    // single word goes to the family name. The comma typed in "O,Neil" is escaped, which keeps it
    // apart from the separators.
    const Row rows[] = {
        {"Ann Smith", "N:Smith;Ann;;;"},
        {"Ann Marie  Smith", "N:Smith;Ann,Marie;;;"},
        {"Cher", "N:Cher;;;;"},
        {"", "N:;;;;"},
        {"Jean-Luc O,Neil", "N:O\\,Neil;Jean-Luc;;;"},
    };
    for (const Row& row : rows) {
        std::string card;
        VCardWriter().Write(Entry(row.name, "", ""), card);
        EXPECT_NE(card.find("\r\n" + std::string(row.nLine) + "\r\n"), std::string::npos)
            << row.name << "\n"
            << card;
    }
}

TEST(VCardWriterLinesTest, FoldsAtSeventyFiveOctets) {
    std::string out;
    // "NOTE:" and 70 letters fill the first 75 octets. A continuation spends one octet on its
    // leading blank and so holds 74 letters, and 200 - 70 - 74 leaves 56 for the last line.
    VCardWriter::AppendFolded(out, "NOTE:" + std::string(200, 'x'));
    EXPECT_EQ(out, "NOTE:" + std::string(70, 'x') + "\r\n " + std::string(74, 'x') + "\r\n " +
                       std::string(56, 'x') + "\r\n");
    // AppendFolded adds to what is there, so the first result has to be removed.
    out.clear();
    // A two-byte character across the 75th octet moves to the next line whole.
    VCardWriter::AppendFolded(out, std::string(74, 'a') + "\xc3\xa9" + "b");
    // The first line stops at 74 octets, since the character's two bytes would be octets 75 and 76
    // and a fold between them would leave invalid UTF-8 on both lines.
    EXPECT_EQ(out, std::string(74, 'a') + "\r\n \xc3\xa9" + "b\r\n");
}

}  // namespace
