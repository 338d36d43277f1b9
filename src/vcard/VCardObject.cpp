#include "vcard/VCardObject.h"

#include "vcard/PdiNames.h"
#include "vcard/VCardText.h"

namespace vcard {

VCardObject::VCardObject() { m_nodes.push_back(std::make_unique<VCardNode>()); }

std::unique_ptr<VCardObject> VCardObject::CreateWithBody(VCardNode*& body) {
    auto card = std::make_unique<VCardObject>();
    auto bodyNode = std::make_unique<VCardNode>();
    body = bodyNode.get();
    body->AddFixed(pdi::kBodyObj, VCardValue());
    card->Root().AddFixed(pdi::kRootObj, VCardValue());
    card->Root().AddFixed(pdi::kBody, VCardValue(std::move(bodyNode)));
    return card;
}

const VCardNode& VCardObject::FindBody(std::string_view language) const {
    const VCardNode* first = nullptr;
    for (const VCardProperty& property : Root().Properties()) {
        if (property.Name() != pdi::kBody) continue;
        const VCardNode* body = property.Value(0).Node();
        if (!body) continue;
        if (!first) first = body;
        if (language.empty()) break;
        const VCardProperty* lang = body->FindProperty(pdi::kLang);
        const VCardValue* text = lang ? lang->FindValue(pdi::kStrIdxType) : nullptr;
        if (text && FromUnits(*text->Text()) == language) return *body;
    }
    return first ? *first : Root();
}

}  // namespace vcard
