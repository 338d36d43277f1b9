/*
 * Reads and changes single values in INI files. Find scans the bytes line by line and yields
 * offsets, which serve both the lookup and the writer, so a write changes the same entry that a
 * read returns. Reading loads the whole file, cuts the value out and shortens it to the caller's
 * size. Writing takes the file lock, reads, edits the bytes in place at those offsets and replaces
 * the file atomically; the lock must come before the read, or a change made in between would be
 * lost.
 */
#include "platform/profile/PrivateProfile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/ConfigurationDirectory.h"
#include "platform/files/FileLock.h"
#include "platform/files/RegularFile.h"
#include "platform/text/Lines.h"
#include "platform/text/Trim.h"
#include "platform/text/Utf8.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace platform {
namespace {

std::string_view Trim(std::string_view value) { return text::Trim(value, " \t"); }

// Where a key stands in a file, and where a new key of its section would go.
struct Location {
    bool sectionFound = false;
    // Meaningful only when sectionFound is set, as valueBegin and valueEnd are only with keyFound.
    std::size_t keyInsertAt = 0;  // after the last non-blank line of the first matching section
    bool keyFound = false;
    std::size_t valueBegin = 0;  // just after the key's "="
    std::size_t valueEnd = 0;
};

std::optional<std::string_view> SectionName(std::string_view content) {
    const auto trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    const auto close = trimmed.find(']');
    // "[ A ] x" gives "A", as text after the bracket is ignored; an unclosed "[A" also gives "A",
    // since the count npos takes the rest of the line.
    return Trim(trimmed.substr(1, close == std::string_view::npos ? close : close - 1));
}

// Returns the first matching key. Sections that repeat a name are searched too, but a new key is
// always placed in the first of them.
Location Find(std::string_view bytes, std::string_view section, std::string_view key) {
    Location where;
    bool inMatchingSection = false;
    bool inFirstMatchingSection = false;
    for (std::size_t at = text::ContentStart(bytes); at < bytes.size();) {
        const text::TextLine line = text::LineAt(bytes, at);
        at = line.next;
        const auto content = bytes.substr(line.begin, line.end - line.begin);
        if (const auto name = SectionName(content)) {
            inMatchingSection = text::EqualsIgnoreCase(*name, section);
            inFirstMatchingSection = inMatchingSection && !where.sectionFound;
            if (inFirstMatchingSection) {
                where.sectionFound = true;
                where.keyInsertAt = line.next;
            }
            continue;
        }
        if (!inMatchingSection) continue;
        // Comments move the insertion point as well, blank lines do not: in "[A]\nx=1\n\n[B]\n" a
        // new key of A goes to offset 8, before the blank line that separates the sections.
        if (inFirstMatchingSection && !Trim(content).empty()) {
            where.keyInsertAt = line.next;
        }
        if (Trim(content).starts_with(';')) continue;
        // The first "=" divides the line, so a value may hold further ones: "a=b=c" is key "a"
        // with value "b=c".
        const auto equals = content.find('=');
        if (equals == std::string_view::npos) continue;
        if (!text::EqualsIgnoreCase(Trim(content.substr(0, equals)), key)) continue;
        where.keyFound = true;
        where.valueBegin = line.begin + equals + 1;
        where.valueEnd = line.end;
        return where;
    }
    return where;
}

// A settings file that cannot be read gives the defaults; its reader is told once why.
void ReportUnreadable(const std::filesystem::path& path, const FileContents& contents) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    const std::string line = DescribeReadFault(path, contents, kMaxConfigurationFileBytes);
    const std::lock_guard<std::mutex> guard(mutex);
    // The whole message is the entry in the set, so another fault of the same file is still
    // reported. The lock guards the set when several threads read settings.
    if (reported.insert(line).second)
        std::fprintf(stderr, "velmora: %s; its settings are not read\n", line.c_str());
}

bool FitsOnOneLine(std::string_view text) {
    // The length 3 is given because the literal holds a NUL, at which a plain conversion would
    // stop.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> ReadPrivateProfile(const std::filesystem::path& file) {
    const auto path = ResolveConfigurationFile(file);
    FileContents contents = ReadRegularFile(path, kMaxConfigurationFileBytes);
    // A missing file is an ordinary case and stays silent; other faults are reported. Both end in
    // nothing, so lookups fall back to their defaults.
    if (!contents && contents.fault != ReadFault::Missing) ReportUnreadable(path, contents);
    if (!contents) return std::nullopt;
    return std::move(contents.bytes);
}

std::size_t FindPrivateProfileString(const std::optional<std::string>& bytes,
                                     std::string_view section, std::string_view key,
                                     std::string_view defaultValue, std::string& returned,
                                     std::size_t size) {
    // Copied before returned is written, so the default may be a view into returned itself.
    std::string value(defaultValue);
    if (bytes) {
        const Location where = Find(*bytes, section, key);
        if (where.keyFound) {
            auto found = Trim(std::string_view(*bytes).substr(where.valueBegin,
                                                              where.valueEnd - where.valueBegin));
            // A NUL ends the value, as it ends a C string.
            found = found.substr(0, found.find('\0'));
            // Quotes come off after the trimming, so blanks inside them survive: "  \" a \"  "
            // yields " a ". The size check keeps a lone quote from counting as both ends.
            if (found.size() >= 2 && found.front() == '"' && found.back() == '"') {
                found = found.substr(1, found.size() - 2);
            }
            value = text::FromLegacy8Bit(found);
        }
    }
    // Size 0 is handled apart because size - 1 would wrap around to the largest value and lift the
    // limit.
    returned.assign(size == 0 ? std::string_view() : text::LeftCharacters(value, size - 1));
    return text::CharacterCount(returned);
}

std::size_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string& returned,
                                    std::size_t size, const std::filesystem::path& file) {
    return FindPrivateProfileString(ReadPrivateProfile(file), section, key, defaultValue, returned,
                                    size);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file) {
    // Checked before anything is touched. A "=" in the key or a "]" in the section would make Find
    // split the line elsewhere, so the entry would not be found again under its name.
    if (!FitsOnOneLine(section) || !FitsOnOneLine(key) || !FitsOnOneLine(value) ||
        key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos) {
        return false;
    }
    const auto path = ResolveConfigurationFile(file);
    const FileLock lock(path);
    std::string bytes;
    if (auto existing = ReadWholeFile(path)) {
        bytes = std::move(*existing);
    } else {
        // A file that is there but cannot be read must not be replaced by one with a single key.
        struct stat status {};
        // lstat also sees a link whose target is missing. Only ENOENT proves that nothing is there
        // and lets the write start from empty bytes.
        if (::lstat(path.c_str(), &status) == 0 || errno != ENOENT) return false;
    }

    // Leftover temporaries are cleared only while the lock is really held; without it another
    // writer may be at work on the same file.
    if (lock.Held()) RemoveStaleTemporaries(path);

    // The offsets fit the bytes as they are now, so just one of the branches below edits them, and
    // each uses its offset before changing the length.
    const Location where = Find(bytes, section, key);
    const std::string eol(text::LineEnding(bytes));
    // A file with nothing after its content start needs neither a closing line break nor a blank
    // line before its first section.
    const bool empty = bytes.size() == text::ContentStart(bytes);
    // What ends an open last line; a bare CR there, in a file of CR LF lines, becomes a whole
    // CR LF, not a CR in the value.
    std::string closer;
    const bool closed = empty || bytes.back() == '\n' || (bytes.back() == '\r' && eol == "\r");
    if (!closed) closer = bytes.back() == '\r' ? "\n" : eol;
    if (where.keyFound) {
        // Everything between "=" and the line end goes, including old quotes, blanks and trailing
        // text; the line break itself stays.
        bytes.replace(where.valueBegin, where.valueEnd - where.valueBegin, value);
    } else if (where.sectionFound) {
        std::string line;
        // Only an insertion at the very end can meet an open line: "[A]\nx=1" with y=2 becomes
        // "[A]\nx=1\ny=2\n". Any earlier position already follows a line break.
        if (where.keyInsertAt == bytes.size()) line = closer;
        line.append(key).append("=").append(value).append(eol);
        bytes.insert(where.keyInsertAt, line);
    } else {
        bytes += closer;
        // A blank line sets the new section off from what stands before it.
        if (!empty) bytes += eol;
        bytes.append("[").append(section).append("]").append(eol);
        bytes.append(key).append("=").append(value).append(eol);
    }
    // No error code is asked for, so the caller learns only that the write failed. Mode 0600
    // limits the file to its owner.
    return WriteFileAtomically(path, bytes, nullptr, 0600);
}

}  // namespace platform
