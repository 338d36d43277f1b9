#pragma once

#include "vcard/VCardValue.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// A named property with one or more values, in the order added. The fixed names of the tree
// are referred to where they stand (they live as long as the program); any other name, such
// as an extension written in a file, is copied.
class VCardProperty {
  public:
    struct FixedName {
        std::string_view text;
    };

    VCardProperty(FixedName name, VCardValue&& value)
        : m_name(name.text), m_firstValue(std::move(value)) {}
    VCardProperty(std::string_view name, VCardValue&& value);
    // The heap memory that a property with a name of its own holds for it.
    static std::size_t OwnNameBytes(std::string_view name);
    VCardProperty(VCardProperty&&) noexcept = default;
    VCardProperty& operator=(VCardProperty&&) noexcept = default;

    std::string_view Name() const { return m_name; }

    std::size_t ValueCount() const { return 1 + (m_rare ? m_rare->moreValues.size() : 0); }
    const VCardValue& Value(std::size_t index) const {
        return index == 0 ? m_firstValue : m_rare->moreValues[index - 1];
    }
    void AddValue(VCardValue value);

    // The first value whose type name equals `type` exactly, or null.
    const VCardValue* FindValue(std::string_view type) const;

  private:
    // What few properties need: a name of their own and values after the first. Kept apart
    // so that a property stays small.
    struct Rare {
        std::unique_ptr<char[]> ownName;
        std::vector<VCardValue> moreValues;
    };

    std::string_view m_name;
    VCardValue m_firstValue;
    std::unique_ptr<Rare> m_rare;
};

}  // namespace vcard
