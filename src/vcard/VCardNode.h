#pragma once

#include "vcard/VCardProperty.h"

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

class CardArena;

// An ordered list of properties; it owns them and, through their NextType values, the nodes
// and agent cards below it. A node of a card keeps its list, and the part nodes it adds, in
// the card's arena; a node made on its own uses the heap.
class VCardNode {
  public:
    using PropertyList = std::pmr::vector<VCardProperty>;

    VCardNode() : m_properties(std::pmr::new_delete_resource()) {}
    explicit VCardNode(CardArena* arena);
    VCardNode(const VCardNode&) = delete;
    VCardNode& operator=(const VCardNode&) = delete;

    const PropertyList& Properties() const { return m_properties; }
    PropertyList& Properties() { return m_properties; }

    // The first property named exactly `name`, or null.
    const VCardProperty* FindProperty(std::string_view name) const;

    VCardProperty& Add(VCardProperty&& property);
    // Inline, as the readers add several properties for every line they read.
    VCardProperty& AddFixed(std::string_view fixedName, VCardValue&& value) {
        MakeRoom();
        return m_properties.emplace_back(VCardProperty::FixedName{fixedName}, std::move(value));
    }
    // A property named by a fixed name (referred to) or by a name of its own (copied).
    VCardProperty& AddNamed(std::string_view name, bool fixedName, VCardValue&& value) {
        return fixedName ? AddFixed(name, std::move(value)) : AddOwnNamed(name, std::move(value));
    }
    // A property with one StrIdxType value holding `units`.
    VCardProperty& AddText(std::string_view fixedName, std::u16string units);
    // A text property, named as AddNamed names it, holding `bytes` as units.
    VCardProperty& AddTextFromBytes(std::string_view name, bool fixedName, std::string_view bytes);
    // A flag property: one FlagsType value without data.
    VCardProperty& AddFlag(std::string_view name, bool fixedName);

    // A part node under this node: a Part property leading to a node that holds PartObj and,
    // for a group, the NodeName with the group's name. `expectedProperties` is room made
    // ahead for the properties the caller will add.
    VCardNode& AddPart(const std::u16string* groupName, std::size_t expectedProperties = 4);
    // A node under this node, in the same storage, led to by a NextType value of a property
    // named `fixedName`.
    VCardNode& AddChild(std::string_view fixedName, std::size_t expectedProperties);
    // The node of the first Part property whose node holds a NodeName equal to `name`.
    VCardNode* FindPart(std::u16string_view name) const;
    // The node reached by walking a group path (names separated by ".") from this node,
    // creating the part nodes that are missing.
    VCardNode& GroupNode(std::string_view path);

  private:
    // A property with a name of its own, copied.
    VCardProperty& AddOwnNamed(std::string_view name, VCardValue&& value);
    // The card's arena this node keeps its data in; null for a node on the heap.
    CardArena* Arena() const;
    void MakeRoom() {
        if (m_properties.size() == m_properties.capacity()) {
            m_properties.reserve(m_properties.empty() ? 4 : 2 * m_properties.size());
        }
    }

    PropertyList m_properties;
};

}  // namespace vcard
