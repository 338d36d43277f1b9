/*
 * Sets up a card's arena and root, builds the common root and body shape, and picks a body by
 * language. The root refers to the arena inside the same object, so a card must stay at its
 * address.
 */
#include "vcard/VCardObject.h"

#include "vcard/PdiNames.h"
#include "vcard/VCardText.h"

namespace vcard {

VCardObject::VCardObject(std::size_t arenaBytes)
    : m_arena(arenaBytes), m_root(&m_arena), m_rootPointer(&m_root) {}

// Valid only for a card created through the operator new that takes a WithArenaBlock: the arena's
// first block is the memory right behind the object.
VCardObject::VCardObject(WithArenaBlock block)
    : m_arena(reinterpret_cast<unsigned char*>(this) + sizeof(VCardObject), block.bytes),
      m_root(&m_arena),
      m_rootPointer(&m_root) {}

std::unique_ptr<VCardObject> VCardObject::CreateWithBody(VCardNode*& body, std::size_t arenaBytes,
                                                         std::size_t bodyProperties) {
    const WithArenaBlock block{arenaBytes};
    std::unique_ptr<VCardObject> card(new (block) VCardObject(block));
    // Exactly the RootObj and the Body property added below.
    card->Root().Properties().reserve(2);
    card->Root().AddFixed(pdi::kRootObj, VCardValue());
    body = &card->Root().AddChild(pdi::kBody, bodyProperties);
    body->AddFixed(pdi::kBodyObj, VCardValue());
    return card;
}

const VCardNode& VCardObject::FindBody(std::string_view language) const {
    const VCardNode* first = nullptr;
    for (const VCardProperty& property : Root().Properties()) {
        if (property.Name() != pdi::kBody) continue;
        const VCardNode* body = property.Value(0).Node();
        if (!body) continue;
        if (!first) first = body;
        // Without a language the first body is the answer, so the search can stop.
        if (language.empty()) break;
        const VCardProperty* lang = body->FindProperty(pdi::kLang);
        const VCardValue* text = lang ? lang->FindValue(pdi::kStrIdxType) : nullptr;
        if (text && FromUnits(text->Units()) == language) return *body;
    }
    return first ? *first : Root();
}

}  // namespace vcard
