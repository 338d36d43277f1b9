/*
 * Builds and searches the tree of a card, with the same calls for nodes in an arena and nodes on
 * the heap. The storage is fixed when a node is constructed; Arena() recovers it from the property
 * list, and the adding methods place their texts and child nodes accordingly. A property reference
 * that an add returns holds only until the same node's list grows, while child nodes are allocated
 * apart from the list and keep their address.
 */
#include "vcard/VCardNode.h"

#include "vcard/CardArena.h"
#include "vcard/PdiNames.h"
#include "vcard/VCardText.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace vcard {
namespace {

// An arena text counts its units in 32 bits; a longer one goes to the heap.
bool FitsArenaText(std::size_t units) { return units <= UINT32_MAX; }

}  // namespace

VCardNode::VCardNode(CardArena* arena) : m_properties(arena) {}

// The node's list knows the arena as its memory resource, so the node keeps no pointer of its
// own to it: one less on every node of every card.
inline CardArena* VCardNode::Arena() const {
    // Asked once: the readers ask on every text they add.
    static std::pmr::memory_resource* const heap = std::pmr::new_delete_resource();
    // The cast relies on the constructors giving the list either the heap resource or a CardArena;
    // a node made with a third kind of resource would be misread here.
    std::pmr::memory_resource* const resource = m_properties.get_allocator().resource();
    return resource == heap ? nullptr : static_cast<CardArena*>(resource);
}

const VCardProperty* VCardNode::FindProperty(std::string_view name) const {
    for (const VCardProperty& property : m_properties) {
        if (property.Name() == name) return &property;
    }
    return nullptr;
}

VCardProperty& VCardNode::Add(VCardProperty&& property) {
    MakeRoom();
    return m_properties.emplace_back(std::move(property));
}

VCardProperty& VCardNode::AddOwnNamed(std::string_view name, VCardValue&& value) {
    // The copied name lives on the heap even in an arena card, so its bytes are charged to the
    // arena before the property is made.
    if (CardArena* arena = Arena()) arena->Charge(VCardProperty::OwnNameBytes(name));
    return Add(VCardProperty(name, std::move(value)));
}

VCardProperty& VCardNode::AddText(std::string_view fixedName, std::u16string units) {
    CardArena* arena = Arena();
    if (!arena || !FitsArenaText(units.size())) {
        return AddFixed(fixedName, VCardValue(std::move(units)));
    }
    auto* copy =
        static_cast<char16_t*>(arena->Allocate(units.size() * sizeof(char16_t), alignof(char16_t)));
    std::copy(units.begin(), units.end(), copy);
    return AddFixed(fixedName, VCardValue::InArena(copy, static_cast<std::uint32_t>(units.size())));
}

VCardProperty& VCardNode::AddTextFromBytes(std::string_view name, bool fixedName,
                                           std::string_view bytes) {
    CardArena* arena = Arena();
    if (!arena || !FitsArenaText(bytes.size())) {
        return AddNamed(name, fixedName, VCardValue(ToUnits(bytes)));
    }
    // Makes room for one unit per byte and writes straight into it, without the temporary string
    // of the heap branch. The value's length is the count WriteUnits answers, not the room made.
    auto* units =
        static_cast<char16_t*>(arena->Allocate(bytes.size() * sizeof(char16_t), alignof(char16_t)));
    const auto count = static_cast<std::uint32_t>(WriteUnits(bytes, units));
    return AddNamed(name, fixedName, VCardValue::InArena(units, count));
}

VCardProperty& VCardNode::AddFlag(std::string_view name, bool fixedName) {
    return AddNamed(name, fixedName, VCardValue(ValueType::Flags));
}

VCardNode& VCardNode::AddChild(std::string_view fixedName, std::size_t expectedProperties) {
    CardArena* arena = Arena();
    VCardNode* child;
    if (!arena) {
        auto node = std::make_unique<VCardNode>();
        // Taken before the move below, which leaves `node` empty.
        child = node.get();
        AddFixed(fixedName, VCardValue(std::move(node)));
    } else {
        child = new (arena->Allocate(sizeof(VCardNode), alignof(VCardNode))) VCardNode(arena);
        AddFixed(fixedName, VCardValue::InArena(child));
    }
    child->m_properties.reserve(expectedProperties);
    return *child;
}

VCardNode& VCardNode::AddPart(const std::u16string* groupName, std::size_t expectedProperties) {
    VCardNode& part = AddChild(pdi::kPart, expectedProperties);
    part.AddFixed(pdi::kPartObj, VCardValue());
    // A part added without a group name gets no NodeName, so FindPart passes over it.
    if (groupName) part.AddText(pdi::kNodeName, *groupName);
    return part;
}

// Looks only at this node's direct parts and compares names exactly, case included; of two parts
// with the same name, the first is found.
VCardNode* VCardNode::FindPart(std::u16string_view name) const {
    for (const VCardProperty& property : m_properties) {
        if (property.Name() != pdi::kPart) continue;
        VCardNode* node = property.Value(0).Node();
        if (!node) continue;
        const VCardProperty* nodeName = node->FindProperty(pdi::kNodeName);
        if (!nodeName) continue;
        const VCardValue* text = nodeName->FindValue(pdi::kStrIdxType);
        if (text && text->Units() == name) return node;
    }
    return nullptr;
}

VCardNode& VCardNode::GroupNode(std::string_view path) {
    VCardNode* node = this;
    std::size_t start = 0;
    // For "A.B", `start` goes 0, 2, 4 and the loop ends past the size of 3. The test is <= so that
    // an empty last name still counts: "A." leads to a part with an empty name under A, and an
    // empty path to one such part under this node.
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
