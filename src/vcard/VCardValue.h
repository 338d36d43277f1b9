#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vcard {

class VCardNode;
class VCardObject;

// The kinds of value a reader builds; each has a fixed type name.
enum class ValueType : unsigned char { Null, StrIdx, Flags, Next, Gif, Wav, Octets };

// One value of a property: a type and its data. Text is held as 16-bit units, bytes as bytes,
// and a NextType value owns the node or the whole card (an agent) that it leads to.
class VCardValue {
  public:
    VCardValue();
    explicit VCardValue(ValueType type);
    explicit VCardValue(std::u16string text);
    VCardValue(ValueType type, std::vector<unsigned char> bytes);
    explicit VCardValue(std::unique_ptr<VCardNode> node);
    explicit VCardValue(std::unique_ptr<VCardObject> card);
    VCardValue(VCardValue&&) noexcept;
    VCardValue& operator=(VCardValue&&) noexcept;
    ~VCardValue();

    ValueType Kind() const { return m_type; }
    // The fixed type name, such as the name of StrIdxType.
    std::string_view Type() const;
    // Size in bytes: 2 * (units + 1) for text, the byte count for bytes, otherwise 0.
    std::size_t Size() const;

    // The text's units without the terminating zero; null unless this is a text value.
    const std::u16string* Text() const { return std::get_if<std::u16string>(&m_data); }
    // The bytes of a picture, sound or octets value; empty for other kinds.
    const std::vector<unsigned char>& Bytes() const;
    // The child node or agent card of a NextType value; null otherwise.
    VCardNode* Node() const;
    VCardObject* Card() const;

  private:
    ValueType m_type = ValueType::Null;
    std::variant<std::monostate, std::u16string, std::vector<unsigned char>,
                 std::unique_ptr<VCardNode>, std::unique_ptr<VCardObject>>
        m_data;
};

// The fixed type name of a kind of value.
std::string_view TypeName(ValueType type);

}  // namespace vcard
