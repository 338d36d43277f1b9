/*
 * Builds, reads and releases a value that is a type plus one pointer in a union. The constructors
 * set the holding tag together with the pointer, and the accessors and Release go by that tag, not
 * by the type. Heap data is taken over and deleted here, while arena data is at most destroyed in
 * place.
 */
#include "vcard/VCardValue.h"

#include "vcard/PdiNames.h"
#include "vcard/VCardNode.h"
#include "vcard/VCardObject.h"

namespace vcard {

VCardValue::VCardValue(std::u16string text) : m_type(ValueType::StrIdx), m_holds(Holds::Text) {
    m_data.text = new std::u16string(std::move(text));
}

VCardValue::VCardValue(ValueType type, std::vector<unsigned char> bytes)
    : m_type(type), m_holds(Holds::Bytes) {
    m_data.bytes = new std::vector<unsigned char>(std::move(bytes));
}

VCardValue::VCardValue(std::unique_ptr<VCardNode> node) : m_type(ValueType::Next) {
    // A null pointer leaves a Next value that holds nothing, so Node() answers null and there is
    // nothing to release.
    if (!node) return;
    m_holds = Holds::HeapNode;
    m_data.node = node.release();
}

VCardValue::VCardValue(std::unique_ptr<VCardObject> card) : m_type(ValueType::Next) {
    if (!card) return;
    m_holds = Holds::Card;
    m_data.card = card.release();
}

VCardValue VCardValue::InArena(VCardNode* node) {
    VCardValue value(ValueType::Next);
    value.m_holds = Holds::ArenaNode;
    value.m_data.node = node;
    return value;
}

VCardValue VCardValue::InArena(const char16_t* units, std::uint32_t count) {
    VCardValue value(ValueType::StrIdx);
    value.m_holds = Holds::ArenaText;
    value.m_data.units = units;
    value.m_unitCount = count;
    return value;
}

// Though const, the first call on an arena text changes the tag and the pointer, so threads
// sharing a value must not make that call at once.
const std::u16string* VCardValue::Text() const {
    if (m_holds == Holds::Text) return m_data.text;
    if (m_holds != Holds::ArenaText) return nullptr;
    // The string is built before the union is overwritten, and the tag changes last: if the
    // allocation throws, the arena text is still intact.
    m_data.text = new std::u16string(m_data.units, m_unitCount);
    m_holds = Holds::Text;
    return m_data.text;
}

void VCardValue::Release() noexcept {
    switch (m_holds) {
        case Holds::Nothing:
            break;
        case Holds::Text:
            delete m_data.text;
            break;
        case Holds::ArenaText:
            break;
        case Holds::Bytes:
            delete m_data.bytes;
            break;
        case Holds::HeapNode:
            delete m_data.node;
            break;
        case Holds::ArenaNode:
            // The memory belongs to the arena, so a delete here would hand the heap a block it did
            // not give out.
            m_data.node->~VCardNode();
            break;
        case Holds::Card:
            delete m_data.card;
            break;
    }
    m_holds = Holds::Nothing;
}

std::string_view VCardValue::Type() const { return TypeName(m_type); }

std::size_t VCardValue::Size() const {
    // "ab" gives 2 * (2 + 1) = 6 and an empty text 2. Units() is asked, not Text(), so measuring
    // makes no copy.
    if (IsText()) return 2 * (Units().size() + 1);
    if (m_holds == Holds::Bytes) return m_data.bytes->size();
    return 0;
}

const std::vector<unsigned char>& VCardValue::Bytes() const {
    // Static, so that the reference returned for other kinds outlives the call.
    static const std::vector<unsigned char> none;
    return m_holds == Holds::Bytes ? *m_data.bytes : none;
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
