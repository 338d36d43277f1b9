#include "platform/registry/RegistryTree.h"

#include "platform/registry/RegistryError.h"
#include "platform/text/Utf8.h"

#include <charconv>
#include <cstdio>
#include <set>

namespace platform {
namespace {

constexpr std::string_view kHeader = "Velmora registry 1";

std::string Fold(std::string_view text) { return text::FoldCase(text); }

// Checks a key path and answers it as given; empty components and control characters would
// make keys that the file form cannot carry.
std::string_view CheckedPath(std::string_view key) {
    if (key.empty()) throw RegistryError("registry: empty key path");
    std::size_t start = 0;
    while (true) {
        const std::size_t end = key.find('\\', start);
        const std::string_view part = key.substr(start, end - start);
        if (part.empty())
            throw RegistryError("registry: empty component in key \"" + std::string(key) + "\"");
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7F)
                throw RegistryError("registry: control character in key path");
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return key;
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
    CheckedPath(key);
    Key* found = nullptr;
    std::size_t end = 0;
    while (true) {
        end = key.find('\\', end);
        const std::string_view prefix = key.substr(0, end);
        auto [it, inserted] = m_keys.try_emplace(Fold(prefix));
        if (inserted) it->second.path = std::string(prefix);
        found = &it->second;
        if (end == std::string_view::npos) break;
        ++end;
    }
    return *found;
}

const RegistryTree::Key* RegistryTree::Find(std::string_view key) const {
    if (key.empty()) return nullptr;
    const auto it = m_keys.find(Fold(key));
    return it == m_keys.end() ? nullptr : &it->second;
}

void RegistryTree::CreateKey(std::string_view key) { Insert(key); }

bool RegistryTree::KeyExists(std::string_view key) const { return Find(key) != nullptr; }

bool RegistryTree::DeleteKey(std::string_view key) {
    const std::string folded = Fold(key);
    const auto it = m_keys.find(folded);
    if (it == m_keys.end()) return false;
    const std::string prefix = folded + "\\";
    auto next = m_keys.erase(it);
    while (next != m_keys.end() && next->first.starts_with(prefix)) next = m_keys.erase(next);
    return true;
}

std::vector<std::string> RegistryTree::SubKeys(std::string_view key) const {
    std::vector<std::string> names;
    const std::string prefix = Fold(key) + "\\";
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        if (!it->first.starts_with(prefix)) break;
        const std::string_view rest = std::string_view(it->second.path).substr(prefix.size());
        if (rest.find('\\') == std::string_view::npos) names.emplace_back(rest);
    }
    return names;
}

void RegistryTree::SetValue(std::string_view key, std::string_view name, RegistryValue value) {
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
    const auto it = m_keys.find(Fold(key));
    if (it == m_keys.end()) return false;
    return it->second.values.erase(Fold(name)) > 0;
}

std::string RegistryTree::Serialize() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [folded, key] : m_keys) {
        out += "\n[" + key.path + "]\n";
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
    return out;
}

RegistryTree RegistryTree::Parse(std::string_view text) {
    RegistryTree tree;
    std::size_t number = 0;
    std::size_t pos = 0;
    Key* current = nullptr;
    std::set<std::string> sections;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineParser parser(line, number);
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
            if (!sections.insert(Fold(path)).second) parser.Fail("key given twice");
            try {
                current = &tree.Insert(path);
            } catch (const RegistryError& error) {
                parser.Fail(error.what());
            }
            continue;
        }
        if (!current) parser.Fail("value before any key");
        std::string name;
        if (!parser.Take("@"))
            name = parser.Quoted();
        else if (line == "@")
            parser.Fail("expected '='");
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
        const std::string folded = Fold(name);
        if (current->values.count(folded)) parser.Fail("value given twice");
        current->values.emplace(folded, Value{name, std::move(value)});
    }
    if (number == 0) throw RegistryError("registry: empty file (no version line)");
    return tree;
}

bool RegistryTree::operator==(const RegistryTree& other) const { return m_keys == other.m_keys; }

}  // namespace platform
