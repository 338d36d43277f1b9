/*
 * Turns one address-book entry into the lines of a vCard, appended to the caller's string. Write
 * brings a value to UTF-8, escapes it into a line and then folds that line; the fold comes last
 * because it has to count the octets that escaping adds. The name goes out both whole and split
 * into its parts. The version decides how semicolons are escaped and which form the EMAIL, TEL and
 * PHOTO lines take.
 */
#include "vcard/VCardWriter.h"

#include "platform/text/Utf8.h"
#include "vcard/Base64.h"

namespace vcard {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool NeedsEscape(char c) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\\' || c == ',' || c == ';';
}

// The picture's media type: the subtype IANA registers for its format.
std::string_view MediaSubtype(std::string_view format) {
    if (format == "jpeg") return "jpeg";
    if (format == "png") return "png";
    if (format == "gif") return "gif";
    return "bmp";
}

bool IsModem(const VCardEntry& entry) { return entry.connectType && *entry.connectType == "Modem"; }

}  // namespace

// "Ann Mary Smith" gives the family Smith and the given names Ann and Mary. A single word becomes
// the family name, and a name of blanks leaves both parts empty.
VCardWriter::NameSplit VCardWriter::SplitName(std::string_view name) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && IsBlank(name[i])) ++i;
        const std::size_t start = i;
        while (i < name.size() && !IsBlank(name[i])) ++i;
        if (i > start) words.emplace_back(name.substr(start, i - start));
    }
    NameSplit split;
    if (words.empty()) return split;
    split.family = std::move(words.back());
    words.pop_back();
    split.given = std::move(words);
    return split;
}

void VCardWriter::AppendEscaped(std::string& out, std::string_view text, bool escapeSemicolon) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Runs that need no escape go in whole.
        std::size_t end = i;
        while (end < text.size() && !NeedsEscape(text[end])) ++end;
        if (end > i) {
            out.append(text.substr(i, end - i));
            // Moves on to the character that ended the run, which is handled below in the same
            // turn; at the end of the text there is none, hence the break.
            i = end;
            if (i == text.size()) break;
        }
        const char c = text[i];
        switch (c) {
            case ';':
                if (escapeSemicolon) out += '\\';
                out += c;
                break;
            case '\\':
            case ',':
                out += '\\';
                out += c;
                break;
            case '\r':
                // CR LF is one line break: stepping over the LF keeps it from being written as a
                // second one.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += c;
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
        }
    }
}

void VCardWriter::AppendFolded(std::string& out, std::string_view line) {
    std::size_t room = kMaxLineOctets;
    while (line.size() > room) {
        // A character is never cut in two: the fold goes before its first byte.
        const std::string_view part = platform::text::LeftBytes(line, room);
        out.append(part);
        out += "\r\n ";
        line.remove_prefix(part.size());
        // The blank that starts a continuation counts too, leaving 74 octets. An ASCII line of 100
        // goes out as 75, then the blank and 25.
        room = kMaxLineOctets - 1;
    }
    out.append(line);
    out += "\r\n";
}

void VCardWriter::Write(const VCardEntry& entry, std::string& out) const {
    const bool v4 = m_version == Version::V4_0;
    // The book holds UTF-8; a value from an old file that is not is read as Windows-1252.
    const auto text = [](std::string_view value) { return platform::text::FromLegacy8Bit(value); };
    std::string line;
    const auto property = [&](std::string_view head, std::string_view value) {
        line.assign(head);
        line += ':';
        // A semicolon in a single 4.0 value stays bare, while 3.0 puts a backslash before it.
        AppendEscaped(line, text(value), !v4);
        AppendFolded(out, line);
    };
    out += "BEGIN:VCARD\r\n";
    out += v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
    property("FN", entry.name);
    const NameSplit split = SplitName(text(entry.name));
    line = "N:";
    // Escaped in both versions, since a bare semicolon separates the components of N.
    AppendEscaped(line, split.family, true);
    line += ';';
    for (std::size_t i = 0; i < split.given.size(); ++i) {
        if (i > 0) line += ',';
        AppendEscaped(line, split.given[i], true);
    }
    // N has five components, and the last three stay empty: "Ann Mary Smith" becomes
    // N:Smith;Ann,Mary;;;
    line += ";;;";
    AppendFolded(out, line);
    property("X-VELMORA-ADDRESS", entry.address);
    property("X-VELMORA-CONNECT-TYPE", entry.connectType.value_or(std::string()));
    // The "@" is tested before the connection type, so a modem entry with one gets EMAIL and no
    // TEL. An address that fits neither test is written in the X- line alone.
    if (entry.address.find('@') != std::string::npos) {
        property(v4 ? "EMAIL" : "EMAIL;TYPE=INTERNET", entry.address);
    } else if (IsModem(entry) && !entry.address.empty()) {
        property(v4 ? "TEL;VALUE=text" : "TEL", entry.address);
    }
    if (entry.notes.find_first_not_of(" \t\r\n") != std::string::npos) {
        property("NOTE", entry.notes);
    }
    if (entry.picture && !entry.picture->bytes.empty()) {
        const std::string_view subtype = MediaSubtype(entry.picture->format);
        if (v4) {
            line = "PHOTO:data:image/";
            line += subtype;
            line += ";base64,";
        } else {
            line = "PHOTO;ENCODING=b;TYPE=";
            // Shifts a letter to upper case by its distance from 'a', which holds because
            // MediaSubtype answers in lower-case letters only.
            for (const char c : subtype) line += static_cast<char>(c - 'a' + 'A');
            line += ':';
        }
        // Added without escaping: the semicolon and comma of the data URI are part of its syntax
        // and must stay bare.
        AppendBase64(line, entry.picture->bytes);
        AppendFolded(out, line);
    }
    out += "END:VCARD\r\n";
}

}  // namespace vcard
