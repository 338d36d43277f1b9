#pragma once

#include "vcard/VCardProperty.h"

#include <string>
#include <string_view>
#include <vector>

namespace vcard {

// An ordered list of properties; it owns them and, through their NextType values, the nodes
// and agent cards below it.
class VCardNode {
  public:
    const std::vector<VCardProperty>& Properties() const { return m_properties; }
    std::vector<VCardProperty>& Properties() { return m_properties; }

    // The first property named exactly `name`, or null.
    const VCardProperty* FindProperty(std::string_view name) const;

    VCardProperty& Add(VCardProperty&& property);
    VCardProperty& AddFixed(std::string_view fixedName, VCardValue&& value);
    // A property named by a fixed name (referred to) or by a name of its own (copied).
    VCardProperty& AddNamed(std::string_view name, bool fixedName, VCardValue&& value);
    // A property with one StrIdxType value holding `units`.
    VCardProperty& AddText(std::string_view fixedName, std::u16string units);
    // A flag property: one FlagsType value without data.
    VCardProperty& AddFlag(std::string_view name, bool fixedName);

    // A part node under this node: a Part property leading to a node that holds PartObj and,
    // for a group, the NodeName with the group's name.
    VCardNode& AddPart(const std::u16string* groupName);
    // The node of the first Part property whose node holds a NodeName equal to `name`.
    VCardNode* FindPart(std::u16string_view name) const;
    // The node reached by walking a group path (names separated by ".") from this node,
    // creating the part nodes that are missing.
    VCardNode& GroupNode(std::string_view path);

  private:
    std::vector<VCardProperty> m_properties;
};

}  // namespace vcard
