/*
 * Turns key-file text into a map of groups, each a map of keys to values, and answers lookups from
 * it. Read loads the bytes and hands them to Parse, which walks the text once, line by line, and
 * stores values with their escapes still in place. String and List both start from Raw and
 * interpret the stored text only at lookup, so a missing group or key ends the same way in both.
 */
#include "platform/shell/KeyFile.h"

#include "platform/files/RegularFile.h"
#include "platform/text/Trim.h"

namespace platform::shell {
namespace {

// Parse splits at '\n' only, so the '\r' of a CR LF file is removed here; left in place, it would
// hide a header's closing ']'.
std::string_view Trim(std::string_view line) { return platform::text::Trim(line, " \t\r"); }

}  // namespace

std::optional<KeyFile> KeyFile::Read(const std::filesystem::path& file) {
    const auto bytes = ReadWholeFile(file);
    if (!bytes) return std::nullopt;
    return Parse(*bytes);
}

KeyFile KeyFile::Parse(std::string_view text) {
    KeyFile parsed;
    // Null until the first header, so keys before it are dropped. The pointer stays good while
    // groups are added, because std::map does not move its elements.
    Group* group = nullptr;
    bool repeated = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name(line.substr(1, line.size() - 2));
            // Has to be asked before operator[] below creates the group. A repeated group is
            // skipped whole, not merged: [A] x=1 followed by another [A] y=2 keeps only x.
            repeated = parsed.m_groups.count(name) != 0;
            group = &parsed.m_groups[name];
            continue;
        }
        // Only the first '=' separates: "Exec=run --a=b" gives the key "Exec" and the value "run
        // --a=b".
        const auto equals = line.find('=');
        if (group == nullptr || repeated || equals == std::string_view::npos) continue;
        std::string key(Trim(line.substr(0, equals)));
        if (!key.empty())
            group->emplace(std::move(key), std::string(Trim(line.substr(equals + 1))));
    }
    return parsed;
}

bool KeyFile::HasGroup(std::string_view group) const { return m_groups.count(group) != 0; }

std::optional<std::string> KeyFile::Raw(std::string_view group, std::string_view key) const {
    const auto g = m_groups.find(group);
    if (g == m_groups.end()) return std::nullopt;
    const auto v = g->second.find(key);
    if (v == g->second.end()) return std::nullopt;
    return v->second;
}

std::optional<std::string> KeyFile::String(std::string_view group, std::string_view key) const {
    const auto raw = Raw(group, key);
    if (!raw) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < raw->size(); ++i) {
        const char c = (*raw)[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == raw->size()) {
            value += c;
            continue;
        }
        switch (const char next = (*raw)[++i]) {
            case 's':
                value += ' ';
                break;
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case '\\':
                value += '\\';
                break;
            default:
                // Not a string escape: left for the next level (an Exec line's quoting).
                value += '\\';
                value += next;
        }
    }
    return value;
}

std::vector<std::string> KeyFile::List(std::string_view group, std::string_view key) const {
    std::vector<std::string> entries;
    const auto raw = Raw(group, key);
    if (!raw) return entries;
    std::string_view rest = *raw;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        const std::string_view entry = Trim(rest.substr(0, semicolon));
        if (!entry.empty()) entries.emplace_back(entry);
        if (semicolon == std::string_view::npos) break;
        // After a closing semicolon, as in "a;b;", the rest is empty and the loop ends.
        rest = rest.substr(semicolon + 1);
    }
    return entries;
}

}  // namespace platform::shell
