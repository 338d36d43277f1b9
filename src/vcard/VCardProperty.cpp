#include "vcard/VCardProperty.h"

#include <cstring>

namespace vcard {

VCardProperty::VCardProperty(FixedName name, VCardValue&& value)
    : m_name(name.text), m_firstValue(std::move(value)) {}

VCardProperty::VCardProperty(std::string_view name, VCardValue&& value)
    : m_ownName(std::make_unique_for_overwrite<char[]>(name.size() + 1)),
      m_firstValue(std::move(value)) {
    std::memcpy(m_ownName.get(), name.data(), name.size());
    m_ownName[name.size()] = '\0';
    m_name = std::string_view(m_ownName.get(), name.size());
}

void VCardProperty::AddValue(VCardValue value) {
    if (!m_moreValues) m_moreValues = std::make_unique<std::vector<VCardValue>>();
    m_moreValues->push_back(std::move(value));
}

const VCardValue* VCardProperty::FindValue(std::string_view type) const {
    for (std::size_t i = 0; i < ValueCount(); ++i) {
        if (Value(i).Type() == type) return &Value(i);
    }
    return nullptr;
}

}  // namespace vcard
