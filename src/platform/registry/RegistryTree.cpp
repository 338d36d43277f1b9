#include "platform/registry/RegistryTree.h"

#include "platform/registry/RegistryError.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace platform {
namespace {

constexpr std::string_view kHeader = "Velmora registry 1";

std::string Fold(std::string_view text) { return text::FoldCase(text); }

// The parts of a key path between its backslashes.
std::vector<std::string_view> Split(std::string_view key) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = key.find('\\', start);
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
    if (name.size() + (text ? text->size() : 0) > RegistryTree::kMaxValueBytes) {
        throw RegistryError("registry: value larger than " +
                            std::to_string(RegistryTree::kMaxValueBytes / 1024) + " KiB");
    }
}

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
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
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

class LineParser {
  public:
    LineParser(std::string_view line, std::size_t number) : m_line(line), m_number(number) {}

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
                    if (m_pos + 2 > m_line.size()) Fail("short \\x escape");
                    const int hi = HexDigit(m_line[m_pos]);
                    const int lo = HexDigit(m_line[m_pos + 1]);
                    if (hi < 0 || lo < 0) Fail("bad \\x escape");
                    out += static_cast<char>(hi * 16 + lo);
                    m_pos += 2;
                    break;
                }
                default:
                    Fail("unknown escape");
            }
        }
    }

    void Expect(char c) {
        if (m_pos >= m_line.size() || m_line[m_pos] != c) Fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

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
    for (const std::string_view part : CheckedSplit(key)) {
        std::string folded = Fold(part);
        auto& subkeys = found->subkeys;
        auto it = std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                                   [](const Key& k, const std::string& f) { return k.folded < f; });
        if (it == subkeys.end() || it->folded != folded)
            it = subkeys.insert(it, Key{std::string(part), std::move(folded), {}, {}});
        found = &*it;
    }
    return *found;
}

const RegistryTree::Key* RegistryTree::Find(std::string_view key) const {
    if (key.empty()) return nullptr;
    const Key* found = &m_root;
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
    parent.subkeys.erase(parent.subkeys.begin() + (target - parent.subkeys.data()));
    return true;
}

std::vector<std::string> RegistryTree::SubKeys(std::string_view key) const {
    std::vector<std::string> names;
    if (const Key* found = Find(key)) {
        for (const Key& subkey : found->subkeys) names.push_back(subkey.name);
    }
    return names;
}

void RegistryTree::SetValue(std::string_view key, std::string_view name, RegistryValue value) {
    CheckValueSize(name, value);
    Key& target = Insert(key);
    auto [it, inserted] = target.values.try_emplace(Fold(name));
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
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

bool RegistryTree::DeleteValue(std::string_view key, std::string_view name) {
    const Key* found = Find(key);
    if (!found) return false;
    return const_cast<Key*>(found)->values.erase(Fold(name)) > 0;
}

void RegistryTree::Write(const Key& key, std::string& path, std::string& out) {
    const std::size_t parentLength = path.size();
    if (!path.empty()) path += '\\';
    path += key.name;
    if (!key.values.empty() || key.subkeys.empty()) {
        out += "\n[" + path + "]\n";
        for (const auto& [foldedName, value] : key.values) {
            out += value.name.empty() ? std::string("@") : Quote(value.name);
            out += '=';
            if (const auto* text = std::get_if<std::string>(&value.value)) {
                out += Quote(*text);
            } else {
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
    for (const Key& key : m_root.subkeys) Write(key, path, out);
    return out;
}

RegistryTree RegistryTree::Parse(std::string_view text) {
    RegistryTree tree;
    std::size_t number = 0;
    std::size_t pos = 0;
    Key* current = nullptr;
    std::set<std::string> sections;
    if (text.size() > kMaxFileBytes) {
        throw RegistryError("registry: file larger than " + std::to_string(kMaxFileBytes >> 20) +
                            " MiB");
    }
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineParser parser(line, number);
        if (line.size() > kMaxLineBytes)
            parser.Fail("line longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
        if (number == 1) {
            if (line != kHeader) {
                if (line.starts_with("Velmora registry "))
                    parser.Fail("unsupported registry version");
                parser.Fail("not a Velmora registry file");
            }
            continue;
        }
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') parser.Fail("key line without ']'");
            const std::string_view path = line.substr(1, line.size() - 2);
            try {
                current = &tree.Insert(path);
            } catch (const RegistryError& error) {
                parser.Fail(error.what());
            }
            std::string folded;
            for (const std::string_view part : Split(path)) folded += Fold(part) + '\\';
            if (!sections.insert(std::move(folded)).second) parser.Fail("key given twice");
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
        const std::string folded = Fold(name);
        if (current->values.count(folded)) parser.Fail("value given twice");
        current->values.emplace(folded, Value{name, std::move(value)});
    }
    if (number == 0) throw RegistryError("registry: empty file (no version line)");
    return tree;
}

bool RegistryTree::operator==(const RegistryTree& other) const { return m_root == other.m_root; }

}  // namespace platform
