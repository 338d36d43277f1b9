#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A value is a text or a 32-bit number, as REG_SZ and REG_DWORD.
using RegistryValue = std::variant<std::string, std::uint32_t>;

// The registry's keys and values in memory. Key paths are separated by backslashes and, like
// value names, compared without regard to case; each key keeps the spelling it was first
// written with. The value named "" is the key's default value. Writing a value creates the key
// and its parents.
class RegistryTree {
  public:
    // What a key, a value and the file form may hold; beyond these a change or a file is refused.
    static constexpr std::size_t kMaxDepth = 512;
    static constexpr std::size_t kMaxKeyNameCharacters = 255;
    // A value's name and text together, in bytes; escaped, they still fit one line.
    static constexpr std::size_t kMaxValueBytes = 128 * 1024;
    static constexpr std::size_t kMaxLineBytes = 1024 * 1024;
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

    // Throws RegistryError for an empty path, an empty path component, a control character, a
    // key name longer than kMaxKeyNameCharacters or a path deeper than kMaxDepth.
    void CreateKey(std::string_view key);
    bool KeyExists(std::string_view key) const;
    // Removes the key with all its subkeys and values; false when it did not exist.
    bool DeleteKey(std::string_view key);
    // Names of the key's immediate subkeys, in folded-name order.
    std::vector<std::string> SubKeys(std::string_view key) const;

    // Throws RegistryError, as CreateKey does, and for a name and text over kMaxValueBytes.
    void SetValue(std::string_view key, std::string_view name, RegistryValue value);
    std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) const;
    // The value when it is a text; nothing when absent or a number.
    std::optional<std::string> GetString(std::string_view key, std::string_view name = {}) const;
    bool DeleteValue(std::string_view key, std::string_view name);

    // The textual file form: a version line, then each key in brackets followed by its values.
    // A key without values that has subkeys is not written on its own: their paths bring it
    // back, so each key is written once and the file grows with the keys, not their depth.
    std::string Serialize() const;
    // Throws RegistryError naming the line of the first fault; a text over kMaxFileBytes, a line
    // over kMaxLineBytes and the faults CreateKey refuses are faults. A byte-order mark is passed
    // over, and lines may end in LF, CR LF or CR. Any order of keys reads in n log n.
    static RegistryTree Parse(std::string_view text);
    // Every key and value of a damaged text that can be read: lines at fault are passed over (a
    // key line with the values after it), a key given twice keeps the values first given, and
    // `passedOver` gets one "line N: fault" for each. Throws RegistryError only for a text over
    // kMaxFileBytes or written by another version of the format.
    static RegistryTree Salvage(std::string_view text, std::vector<std::string>& passedOver);

    bool operator==(const RegistryTree& other) const;

  private:
    struct Value {
        std::string name;
        RegistryValue value;
        bool operator==(const Value&) const = default;
    };
    struct Key {
        std::string name;                     // this key's own part of the path, as first written
        std::string folded;                   // the name case-folded, the order of subkeys
        std::map<std::string, Value> values;  // by folded name
        std::vector<Key> subkeys;             // in folded-name order
        std::size_t line = 0;                 // while a file is read: the line first naming it
        bool operator==(const Key& other) const {
            return name == other.name && folded == other.folded && values == other.values &&
                   subkeys == other.subkeys;
        }
    };

    static RegistryTree Read(std::string_view text, std::vector<std::string>* passedOver);

    Key& Insert(std::string_view key);
    const Key* Find(std::string_view key) const;
    static void Write(const Key& key, std::string& path, std::string& out);

    Key m_root;
};

}  // namespace platform
