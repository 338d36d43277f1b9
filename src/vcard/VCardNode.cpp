#include "vcard/VCardNode.h"

#include "vcard/PdiNames.h"
#include "vcard/VCardText.h"

#include <memory>

namespace vcard {

const VCardProperty* VCardNode::FindProperty(std::string_view name) const {
    for (const VCardProperty& property : m_properties) {
        if (property.Name() == name) return &property;
    }
    return nullptr;
}

VCardProperty& VCardNode::Add(VCardProperty&& property) {
    // Most nodes hold a handful of properties; starting with room for four avoids the
    // smallest reallocations.
    if (m_properties.empty()) m_properties.reserve(4);
    return m_properties.emplace_back(std::move(property));
}

VCardProperty& VCardNode::AddFixed(std::string_view fixedName, VCardValue&& value) {
    if (m_properties.empty()) m_properties.reserve(4);
    return m_properties.emplace_back(VCardProperty::FixedName{fixedName}, std::move(value));
}

VCardProperty& VCardNode::AddNamed(std::string_view name, bool fixedName, VCardValue&& value) {
    if (fixedName) return AddFixed(name, std::move(value));
    return Add(VCardProperty(name, std::move(value)));
}

VCardProperty& VCardNode::AddText(std::string_view fixedName, std::u16string units) {
    return AddFixed(fixedName, VCardValue(std::move(units)));
}

VCardProperty& VCardNode::AddFlag(std::string_view name, bool fixedName) {
    return AddNamed(name, fixedName, VCardValue(ValueType::Flags));
}

VCardNode& VCardNode::AddPart(const std::u16string* groupName) {
    auto node = std::make_unique<VCardNode>();
    VCardNode& part = *node;
    part.AddFixed(pdi::kPartObj, VCardValue());
    if (groupName) part.AddText(pdi::kNodeName, *groupName);
    AddFixed(pdi::kPart, VCardValue(std::move(node)));
    return part;
}

VCardNode* VCardNode::FindPart(std::u16string_view name) const {
    for (const VCardProperty& property : m_properties) {
        if (property.Name() != pdi::kPart) continue;
        VCardNode* node = property.Value(0).Node();
        if (!node) continue;
        const VCardProperty* nodeName = node->FindProperty(pdi::kNodeName);
        if (!nodeName) continue;
        const VCardValue* text = nodeName->FindValue(pdi::kStrIdxType);
        if (text && *text->Text() == name) return node;
    }
    return nullptr;
}

VCardNode& VCardNode::GroupNode(std::string_view path) {
    VCardNode* node = this;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('.', start);
        if (end == std::string_view::npos) end = path.size();
        const std::u16string name = ToUnits(path.substr(start, end - start));
        VCardNode* next = node->FindPart(name);
        node = next ? next : &node->AddPart(&name);
        start = end + 1;
    }
    return *node;
}

}  // namespace vcard
