#pragma once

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
// value names, compared without regard to case; the case first written is kept. The value
// named "" is the key's default value. Writing a value creates the key and its parents.
class RegistryTree {
  public:
    // Throws RegistryError for an empty path, an empty path component or a control character.
    void CreateKey(std::string_view key);
    bool KeyExists(std::string_view key) const;
    // Removes the key with all its subkeys and values; false when it did not exist.
    bool DeleteKey(std::string_view key);
    // Names of the key's immediate subkeys, in folded-name order.
    std::vector<std::string> SubKeys(std::string_view key) const;

    void SetValue(std::string_view key, std::string_view name, RegistryValue value);
    std::optional<RegistryValue> GetValue(std::string_view key, std::string_view name) const;
    // The value when it is a text; nothing when absent or a number.
    std::optional<std::string> GetString(std::string_view key, std::string_view name = {}) const;
    bool DeleteValue(std::string_view key, std::string_view name);

    // The textual file form: a version line, then each key in brackets followed by its values.
    std::string Serialize() const;
    // Throws RegistryError naming the line of the first fault.
    static RegistryTree Parse(std::string_view text);

    bool operator==(const RegistryTree& other) const;

  private:
    struct Value {
        std::string name;
        RegistryValue value;
        bool operator==(const Value&) const = default;
    };
    struct Key {
        std::string path;
        std::map<std::string, Value> values;  // by folded name
        bool operator==(const Key&) const = default;
    };

    Key& Insert(std::string_view key);
    const Key* Find(std::string_view key) const;

    std::map<std::string, Key> m_keys;  // by folded path
};

}  // namespace platform
