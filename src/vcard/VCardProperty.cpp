/*
 * Keeps a copied name and the values after the first in a separate heap record; a property with a
 * fixed name and one value has none.
 */
#include "vcard/VCardProperty.h"

#include <cstring>

namespace vcard {

VCardProperty::VCardProperty(std::string_view name, VCardValue&& value)
    : m_firstValue(std::move(value)), m_rare(std::make_unique<Rare>()) {
    m_rare->ownName = std::make_unique_for_overwrite<char[]>(name.size() + 1);
    std::memcpy(m_rare->ownName.get(), name.data(), name.size());
    m_rare->ownName[name.size()] = '\0';
    // The view points at heap characters that stay put when the property is moved, so the default
    // move keeps it valid.
    m_name = std::string_view(m_rare->ownName.get(), name.size());
}

std::size_t VCardProperty::OwnNameBytes(std::string_view name) {
    // Must match what the constructor allocates: a five-character name counts sizeof(Rare) + 6.
    return sizeof(Rare) + name.size() + 1;
}

void VCardProperty::AddValue(VCardValue value) {
    if (!m_rare) m_rare = std::make_unique<Rare>();
    m_rare->moreValues.push_back(std::move(value));
}

const VCardValue* VCardProperty::FindValue(std::string_view type) const {
    for (std::size_t i = 0; i < ValueCount(); ++i) {
        if (Value(i).Type() == type) return &Value(i);
    }
    return nullptr;
}

}  // namespace vcard
