#include "vcard/VCardValue.h"

#include "vcard/PdiNames.h"
#include "vcard/VCardNode.h"
#include "vcard/VCardObject.h"

namespace vcard {

VCardValue::VCardValue() = default;

VCardValue::VCardValue(ValueType type) : m_type(type) {}

VCardValue::VCardValue(std::u16string text) : m_type(ValueType::StrIdx), m_data(std::move(text)) {}

VCardValue::VCardValue(ValueType type, std::vector<unsigned char> bytes)
    : m_type(type), m_data(std::move(bytes)) {}

VCardValue::VCardValue(std::unique_ptr<VCardNode> node)
    : m_type(ValueType::Next), m_data(std::move(node)) {}

VCardValue::VCardValue(std::unique_ptr<VCardObject> card)
    : m_type(ValueType::Next), m_data(std::move(card)) {}

VCardValue::VCardValue(VCardValue&&) noexcept = default;
VCardValue& VCardValue::operator=(VCardValue&&) noexcept = default;
VCardValue::~VCardValue() = default;

std::string_view VCardValue::Type() const { return TypeName(m_type); }

std::size_t VCardValue::Size() const {
    if (const auto* text = Text()) return 2 * (text->size() + 1);
    if (const auto* bytes = std::get_if<std::vector<unsigned char>>(&m_data)) return bytes->size();
    return 0;
}

const std::vector<unsigned char>& VCardValue::Bytes() const {
    static const std::vector<unsigned char> none;
    const auto* bytes = std::get_if<std::vector<unsigned char>>(&m_data);
    return bytes ? *bytes : none;
}

VCardNode* VCardValue::Node() const {
    const auto* node = std::get_if<std::unique_ptr<VCardNode>>(&m_data);
    return node ? node->get() : nullptr;
}

VCardObject* VCardValue::Card() const {
    const auto* card = std::get_if<std::unique_ptr<VCardObject>>(&m_data);
    return card ? card->get() : nullptr;
}

std::string_view TypeName(ValueType type) {
    switch (type) {
        case ValueType::StrIdx:
            return pdi::kStrIdxType;
        case ValueType::Flags:
            return pdi::kFlagsType;
        case ValueType::Next:
            return pdi::kNextType;
        case ValueType::Gif:
            return pdi::kGifType;
        case ValueType::Wav:
            return pdi::kWavType;
        case ValueType::Octets:
            return pdi::kOctetsType;
        case ValueType::Null:
            break;
    }
    return pdi::kNullType;
}

}  // namespace vcard
