/*
 * Holds a registry as a tree of keys in memory and converts it to and from its text form. Keys are
 * found by case-folded name in sorted vectors of subkeys, while the spelling first given is kept
 * for output. Changes go through Insert and SetValue, which check names and sizes before they
 * touch the tree. Serialize walks the tree depth first; Read is the one reader behind both the
 * strict Parse and the lenient Salvage, and first gathers the file's sections, then sorts them and
 * builds the tree. Inserting or erasing a subkey may move its siblings, so pointers to keys must
 * not be kept across changes.
 */
#include "platform/registry/RegistryTree.h"

#include "platform/registry/RegistryError.h"
#include "platform/text/Lines.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

namespace platform {
namespace {

// Read compares the first line with this text exactly. A changed number must keep the words before
// it, by which Read tells another version from a damaged file.
constexpr std::string_view kHeader = "Velmora registry 1";

std::string Fold(std::string_view text) { return text::FoldCase(text); }

// The parts of a key path between its backslashes.
std::vector<std::string_view> Split(std::string_view key) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = key.find('\\', start);
        // For the last part end is npos, and substr cuts the oversized count at the end of the
        // text. "A\B" gives two parts, "A\" gives "A" and an empty one, and an empty key gives one
        // empty part. The parts are views into key, which must outlive them.
        parts.push_back(key.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The parts of a key path that may be created; empty parts and control characters would make
// keys that the file form cannot carry, and the bounds keep a hostile path from growing the
// file beyond use.
std::vector<std::string_view> CheckedSplit(std::string_view key) {
    if (key.empty()) throw RegistryError("registry: empty key path");
    const std::vector<std::string_view> parts = Split(key);
    if (parts.size() > RegistryTree::kMaxDepth) {
        throw RegistryError("registry: key path deeper than " +
                            std::to_string(RegistryTree::kMaxDepth) + " levels");
    }
    for (const std::string_view part : parts) {
        if (part.empty())
            throw RegistryError("registry: empty component in key \"" + std::string(key) + "\"");
        // Unsigned, because the bytes of UTF-8 characters beyond ASCII would be negative in a
        // signed char and fall below 0x20.
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7F)
                throw RegistryError("registry: control character in key path");
        }
        if (text::CharacterCount(part) > RegistryTree::kMaxKeyNameCharacters) {
            throw RegistryError("registry: key name longer than " +
                                std::to_string(RegistryTree::kMaxKeyNameCharacters) +
                                " characters");
        }
    }
    return parts;
}

void CheckValueSize(std::string_view name, const RegistryValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    // Name and text count together, in bytes and before escaping; a number adds nothing to its
    // name's length.
    if (name.size() + (text ? text->size() : 0) > RegistryTree::kMaxValueBytes) {
        throw RegistryError("registry: value larger than " +
                            std::to_string(RegistryTree::kMaxValueBytes / 1024) + " KiB");
    }
}

// Each entry of the file is one line, so line breaks inside a text must be escaped or they would
// end it early. LineParser::Quoted undoes each escape written here.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // Room for the backslash, the "x", two digits and the closing NUL. The codes
                    // that get here are at most 0x7F, so two digits suffice: 0x07 becomes \x07.
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable in the file.
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A cursor over one line. Its methods consume text from m_pos onwards and throw through Fail at
// the first thing that does not fit; Read catches that and decides whether to stop or to pass the
// line over. The position never goes past the line's end, as each step forward follows a check.
class LineParser {
  public:
    LineParser(std::string_view line, std::size_t number) : m_line(line), m_number(number) {}

    // Does not return, so callers need no path for going on after a failure.
    [[noreturn]] void Fail(const std::string& what) const {
        throw RegistryError("registry: line " + std::to_string(m_number) + ": " + what);
    }

    // Reads a quoted text starting at m_pos.
    std::string Quoted() {
        if (m_pos >= m_line.size() || m_line[m_pos] != '"') Fail("expected a quoted text");
        ++m_pos;
        std::string out;
        while (true) {
            if (m_pos >= m_line.size()) Fail("unterminated text");
            // The closing quote ends the text here, and whatever follows is left for the caller to
            // check with Expect or End.
            const char c = m_line[m_pos++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_line.size()) Fail("unterminated escape");
            const char e = m_line[m_pos++];
            switch (e) {
                case '\\':
                    out += '\\';
                    break;
                case '"':
                    out += '"';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'x': {
                    // Both digits must be present before either is read. "\x1F" gives 1 * 16 + 15
                    // = 31; lower-case digits are accepted too, though Quote writes upper case.
                    if (m_pos + 2 > m_line.size()) Fail("short \\x escape");
                    const int hi = HexDigit(m_line[m_pos]);
                    const int lo = HexDigit(m_line[m_pos + 1]);
                    if (hi < 0 || lo < 0) Fail("bad \\x escape");
                    out += static_cast<char>(hi * 16 + lo);
                    m_pos += 2;
                    break;
                }
                default:
                    // Refused rather than copied, so a mistyped escape does not quietly alter a
                    // value.
                    Fail("unknown escape");
            }
        }
    }

    void Expect(char c) {
        if (m_pos >= m_line.size() || m_line[m_pos] != c) Fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

    // Moves only on a match, so a caller can try one form and then another from the same place.
    bool Take(std::string_view prefix) {
        if (m_line.substr(m_pos).starts_with(prefix)) {
            m_pos += prefix.size();
            return true;
        }
        return false;
    }

    std::string_view Rest() const { return m_line.substr(m_pos); }
    void End() const {
        if (m_pos != m_line.size()) Fail("unexpected text after the value");
    }

  private:
    std::string_view m_line;
    std::size_t m_number;
    std::size_t m_pos = 0;
};

}  // namespace

RegistryTree::Key& RegistryTree::Insert(std::string_view key) {
    Key* found = &m_root;
    // CheckedSplit looks at the whole path before the first key is made, so a refused path leaves
    // the tree as it was. Missing parents are created on the way down.
    for (const std::string_view part : CheckedSplit(key)) {
        std::string folded = Fold(part);
        auto& subkeys = found->subkeys;
        auto it = std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                                   [](const Key& k, const std::string& f) { return k.folded < f; });
        // lower_bound gives the place that keeps the siblings sorted, which the binary searches
        // depend on. An existing key keeps its spelling: inserting "SOFT" where "Soft" stands
        // returns "Soft".
        if (it == subkeys.end() || it->folded != folded)
            it = subkeys.insert(it, Key{std::string(part), std::move(folded), {}, {}});
        found = &*it;
    }
    return *found;
}

const RegistryTree::Key* RegistryTree::Find(std::string_view key) const {
    // The root has no name and cannot be addressed from outside.
    if (key.empty()) return nullptr;
    const Key* found = &m_root;
    // The unchecked Split is enough here: no key has an empty name, so a path such as "A\\B" with
    // an empty part simply finds nothing.
    for (const std::string_view part : Split(key)) {
        const std::string folded = Fold(part);
        const auto& subkeys = found->subkeys;
        const auto it =
            std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                             [](const Key& k, const std::string& f) { return k.folded < f; });
        if (it == subkeys.end() || it->folded != folded) return nullptr;
        found = &*it;
    }
    return found;
}

void RegistryTree::CreateKey(std::string_view key) { Insert(key); }

bool RegistryTree::KeyExists(std::string_view key) const { return Find(key) != nullptr; }

bool RegistryTree::DeleteKey(std::string_view key) {
    const Key* target = Find(key);
    if (!target) return false;
    const std::size_t cut = key.rfind('\\');
    // The parent exists, as the key does; the top level's parent is the root.
    Key& parent =
        cut == std::string_view::npos ? m_root : const_cast<Key&>(*Find(key.substr(0, cut)));
    // The subkeys lie in one contiguous block, so the difference of the pointers is the key's
    // index. The key's own subkeys and values go with it.
    parent.subkeys.erase(parent.subkeys.begin() + (target - parent.subkeys.data()));
    return true;
}

std::vector<std::string> RegistryTree::SubKeys(std::string_view key) const {
    std::vector<std::string> names;
    if (const Key* found = Find(key)) {
        // Names come as they were spelled, but in the order of their folded forms. A missing key
        // gives an empty list just like a key without subkeys.
        for (const Key& subkey : found->subkeys) names.push_back(subkey.name);
    }
    return names;
}

void RegistryTree::SetValue(std::string_view key, std::string_view name, RegistryValue value) {
    // Checked before Insert, so a value that is refused does not leave a new empty key behind.
    CheckValueSize(name, value);
    Key& target = Insert(key);
    auto [it, inserted] = target.values.try_emplace(Fold(name));
    // An existing value keeps the spelling of its name and gets only new contents.
    if (inserted) it->second.name = std::string(name);
    it->second.value = std::move(value);
}

std::optional<RegistryValue> RegistryTree::GetValue(std::string_view key,
                                                    std::string_view name) const {
    const Key* found = Find(key);
    if (!found) return std::nullopt;
    const auto it = found->values.find(Fold(name));
    if (it == found->values.end()) return std::nullopt;
    return it->second.value;
}

std::optional<std::string> RegistryTree::GetString(std::string_view key,
                                                   std::string_view name) const {
    const auto value = GetValue(key, name);
    // A number is not turned into text; it counts as absent here.
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

bool RegistryTree::DeleteValue(std::string_view key, std::string_view name) {
    const Key* found = Find(key);
    if (!found) return false;
    // The key stays, even when its last value goes. The cast is sound because this method is not
    // const itself.
    return const_cast<Key*>(found)->values.erase(Fold(name)) > 0;
}

// Writes a key and all that lies below it. One path buffer serves the whole walk: each call
// appends its name and cuts it off again before returning, so the next sibling starts from the
// parent's path.
void RegistryTree::Write(const Key& key, std::string& path, std::string& out) {
    const std::size_t parentLength = path.size();
    if (!path.empty()) path += '\\';
    path += key.name;
    // A key with subkeys but no values needs no line, as the paths of its subkeys imply it: A
    // holding only B is written as "[A\B]". A key with neither must be written, or it would be
    // lost on the next read.
    if (!key.values.empty() || key.subkeys.empty()) {
        out += "\n[" + path + "]\n";
        for (const auto& [foldedName, value] : key.values) {
            // A bare @ stands for the empty name. A value really named "@" is written in quotes,
            // so the two cannot be confused.
            out += value.name.empty() ? std::string("@") : Quote(value.name);
            out += '=';
            if (const auto* text = std::get_if<std::string>(&value.value)) {
                out += Quote(*text);
            } else {
                // "dword:" with eight digits and the NUL takes 15 bytes; 255 becomes
                // "dword:000000FF". The reader insists on all eight digits.
                char number[16];
                std::snprintf(number, sizeof number, "dword:%08X",
                              static_cast<unsigned>(std::get<std::uint32_t>(value.value)));
                out += number;
            }
            out += '\n';
        }
    }
    for (const Key& subkey : key.subkeys) Write(subkey, path, out);
    path.resize(parentLength);
}

std::string RegistryTree::Serialize() const {
    std::string out(kHeader);
    out += '\n';
    std::string path;
    // The root is skipped, so top-level paths start without a backslash.
    for (const Key& key : m_root.subkeys) Write(key, path, out);
    return out;
}

namespace {

// One key line of a file and the values after it, before they go into the tree.
struct Section {
    // Views into the file's text, which stays alive while Read runs; the tree gets copies.
    std::vector<std::string_view> parts;
    std::vector<std::string> folded;
    std::size_t line = 0;
    std::map<std::string, std::pair<std::string, RegistryValue>> values;  // by folded name
};

struct Fault {
    std::size_t line = 0;
    std::string what;
};

}  // namespace

// A null passedOver means a strict read, where the first fault ends the work with an exception.
// Otherwise each unusable line is noted and the reading goes on. A file that is too large or of
// another version throws in both modes.
RegistryTree RegistryTree::Read(std::string_view text, std::vector<std::string>* passedOver) {
    const bool salvage = passedOver != nullptr;
    if (text.size() > kMaxFileBytes) {
        throw RegistryError("registry: file larger than " + std::to_string(kMaxFileBytes >> 20) +
                            " MiB");
    }
    std::vector<Section> sections;
    std::optional<Fault> fault;
    // In a salvage fault stays empty, so neither the loop's condition nor the throw after the
    // sorting takes effect.
    const auto refuse = [&](std::size_t line, std::string what) {
        if (salvage)
            passedOver->push_back("line " + std::to_string(line) + ": " + what);
        else if (!fault)
            fault = Fault{line, std::move(what)};
    };
    // The key that the next values belong to; null before the first key and after one that was
    // refused.
    Section* current = nullptr;
    std::size_t number = 0;
    const std::size_t start = text::ContentStart(text);
    if (start == text.size()) {
        if (!salvage)
            throw RegistryError("registry: empty file (no version line)",
                                RegistryError::Kind::Damaged);
        return {};
    }
    // Every line is read in one pass; the keys are then put in order and built once, so that
    // neither many siblings nor their order costs more than sorting them.
    for (std::size_t at = start; at < text.size() && !fault;) {
        const text::TextLine textLine = text::LineAt(text, at);
        at = textLine.next;
        const std::string_view line = text.substr(textLine.begin, textLine.end - textLine.begin);
        // Blank lines count too, so that the number matches what an editor shows.
        ++number;
        LineParser parser(line, number);
        if (line.size() > kMaxLineBytes) {
            refuse(number, "line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
            // Without this, the values below an overlong key line would land in the key before it.
            if (!line.empty() && line.front() == '[') current = nullptr;
            continue;
        }
        if (number == 1) {
            if (line == kHeader) continue;
            // Thrown past refuse and without the kind Damaged, so that a file of another version
            // is not set aside and replaced by what this reader understands of it.
            if (line.starts_with("Velmora registry "))
                throw RegistryError("registry: line 1: unsupported registry version");
            refuse(number, "not a Velmora registry file");
            // What follows a missing version line may still be keys.
            if (line.empty() || line.front() != '[') continue;
        }
        if (line.empty()) continue;
        try {
            if (line.front() == '[') {
                // Cleared before the checks: if the key line is refused, its values are refused as
                // well instead of joining the previous key.
                current = nullptr;
                // This also catches a line of just "[", so the size is at least 2 when 2 is
                // subtracted from it below. Only the last "]" closes the line, so a key name may
                // contain one.
                if (line.back() != ']') parser.Fail("key line without ']'");
                Section section;
                section.line = number;
                try {
                    // CheckedSplit knows no line number; going through Fail adds it.
                    section.parts = CheckedSplit(line.substr(1, line.size() - 2));
                } catch (const RegistryError& error) {
                    parser.Fail(error.what());
                }
                section.folded.reserve(section.parts.size());
                for (const std::string_view part : section.parts)
                    section.folded.push_back(Fold(part));
                sections.push_back(std::move(section));
                // push_back may have moved the sections, so the pointer is taken anew from the
                // vector.
                current = &sections.back();
                continue;
            }
            if (!current) parser.Fail("value before any key");
            std::string name;
            if (!parser.Take("@")) name = parser.Quoted();
            parser.Expect('=');
            RegistryValue value;
            if (parser.Take("dword:")) {
                const std::string_view digits = parser.Rest();
                std::uint32_t n = 0;
                const auto [ptr, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), n, 16);
                // The conversion must succeed, use up the rest of the line and have exactly eight
                // digits: "dword:FF" and "dword:000000FFx" are both refused. Eight hex digits
                // cannot overflow 32 bits.
                if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.size() != 8)
                    parser.Fail("bad dword value");
                value = n;
            } else {
                value = parser.Quoted();
                parser.End();
            }
            try {
                CheckValueSize(name, value);
            } catch (const RegistryError& error) {
                parser.Fail(error.what());
            }
            std::string folded = Fold(name);
            // Names are compared folded, so "Path" and "PATH" under one key clash. A salvage keeps
            // the first of them.
            if (current->values.count(folded)) parser.Fail("value given twice");
            current->values.emplace(std::move(folded), std::make_pair(std::move(name), value));
        } catch (const RegistryError& error) {
            // The parser's message carries "registry: line N: "; the line is said once.
            std::string what = error.what();
            const std::string prefix = "registry: line " + std::to_string(number) + ": ";
            if (what.starts_with(prefix)) what.erase(0, prefix.size());
            refuse(number, std::move(what));
        }
    }

    // Indexes are sorted in place of the sections, which would be costlier to move.
    std::vector<std::size_t> order(sections.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Comparing part by part puts a parent before its subkeys and equal keys side by side. The
        // line number breaks ties, so the earlier mention comes first although std::sort does not
        // keep the order of equals.
        return sections[a].folded != sections[b].folded ? sections[a].folded < sections[b].folded
                                                        : sections[a].line < sections[b].line;
    });
    // A key given twice: the earliest second mention is the fault, unless one came before it.
    std::size_t twice = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Section& previous = sections[order[i - 1]];
        Section& section = sections[order[i]];
        if (previous.folded != section.folded) continue;
        if (salvage) {
            // These notes follow those of the first pass and come in key order, so the list as a
            // whole is not sorted by line.
            passedOver->push_back("line " + std::to_string(section.line) + ": key given twice");
        } else if (twice == 0 || section.line < twice) {
            twice = section.line;
        }
    }
    if (twice != 0 && (!fault || twice < fault->line)) fault = Fault{twice, "key given twice"};
    if (fault) {
        throw RegistryError("registry: line " + std::to_string(fault->line) + ": " + fault->what,
                            RegistryError::Kind::Damaged);
    }

    // In this order each new key goes after its last sibling, and a key's spelling is that of
    // the first line that names it.
    RegistryTree tree;
    for (const std::size_t index : order) {
        Section& section = sections[index];
        Key* key = &tree.m_root;
        for (std::size_t level = 0; level < section.parts.size(); ++level) {
            auto& subkeys = key->subkeys;
            const std::string& folded = section.folded[level];
            // Sections that share a parent follow each other, so the parent is usually the last
            // sibling and needs no search. For a new key the search ends at the vector's end,
            // where inserting moves nothing.
            auto it = !subkeys.empty() && subkeys.back().folded == folded
                          ? subkeys.end() - 1
                          : std::lower_bound(
                                subkeys.begin(), subkeys.end(), folded,
                                [](const Key& k, const std::string& f) { return k.folded < f; });
            if (it == subkeys.end() || it->folded != folded) {
                it = subkeys.insert(it, Key{std::string(section.parts[level]), folded, {}, {}});
                it->line = section.line;
            } else if (section.line < it->line) {
                it->name = std::string(section.parts[level]);
                it->line = section.line;
            }
            // Taken only after the insertion, which may have moved the siblings.
            key = &*it;
        }
        // A key given twice, in a salvage, keeps the values of its first mention.
        for (auto& [folded, value] : section.values) {
            // Relies on the earlier mention having been handled first. A later mention can still
            // add names that the first one lacks, but does not overwrite any.
            key->values.try_emplace(folded, Value{std::move(value.first), std::move(value.second)});
        }
    }
    return tree;
}

RegistryTree RegistryTree::Parse(std::string_view text) { return Read(text, nullptr); }

RegistryTree RegistryTree::Salvage(std::string_view text, std::vector<std::string>& passedOver) {
    // Notes are appended; entries already in passedOver stay.
    return Read(text, &passedOver);
}

bool RegistryTree::operator==(const RegistryTree& other) const { return m_root == other.m_root; }

}  // namespace platform
