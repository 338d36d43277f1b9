#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcard {

class CardArena;
class VCardNode;
class VCardObject;

// The kinds of value a reader builds; each has a fixed type name.
enum class ValueType : unsigned char { Null, StrIdx, Flags, Next, Gif, Wav, Octets };

// One value of a property: a type and its data. Text is held as 16-bit units, bytes as bytes,
// and a NextType value owns the node or the whole card (an agent) that it leads to.
class VCardValue {
  public:
    VCardValue() : m_type(ValueType::Null) {}
    explicit VCardValue(ValueType type) : m_type(type) {}
    explicit VCardValue(std::u16string text);
    VCardValue(ValueType type, std::vector<unsigned char> bytes);
    explicit VCardValue(std::unique_ptr<VCardNode> node);
    explicit VCardValue(std::unique_ptr<VCardObject> card);
    // A child node that lives in a card's arena: the value ends its life but the memory goes
    // with the arena. Used by the card's own nodes for the nodes they add below them.
    static VCardValue InArena(VCardNode* node);
    // A text whose units live in a card's arena (or anywhere that outlives the value); at
    // most UINT32_MAX units.
    static VCardValue InArena(const char16_t* units, std::uint32_t count);
    VCardValue(VCardValue&& other) noexcept { TakeFrom(other); }
    VCardValue& operator=(VCardValue&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    ~VCardValue() { Reset(); }

    ValueType Kind() const { return m_type; }
    // The fixed type name, such as the name of StrIdxType.
    std::string_view Type() const;
    // Size in bytes: 2 * (units + 1) for text, the byte count for bytes, otherwise 0.
    std::size_t Size() const;

    // The text's units without the terminating zero; null unless this is a text value. A text
    // kept in a card's arena becomes a string of its own on the first request, so that a value
    // needs no room for a string that is seldom asked for.
    const std::u16string* Text() const;
    // The text's units without the terminating zero, with no copy; empty unless text.
    std::u16string_view Units() const {
        if (m_holds == Holds::ArenaText) return {m_data.units, m_unitCount};
        if (m_holds == Holds::Text) return *m_data.text;
        return {};
    }
    bool IsText() const { return m_holds == Holds::Text || m_holds == Holds::ArenaText; }
    // The bytes of a picture, sound or octets value; empty for other kinds.
    const std::vector<unsigned char>& Bytes() const;
    // The child node or agent card of a NextType value; null otherwise.
    VCardNode* Node() const {
        return m_holds == Holds::HeapNode || m_holds == Holds::ArenaNode ? m_data.node : nullptr;
    }
    VCardObject* Card() const { return m_holds == Holds::Card ? m_data.card : nullptr; }

  private:
    // What the value holds, and so how it is released. Every kind is held through a pointer,
    // so a value moves by copying the pointer it holds.
    enum class Holds : unsigned char { Nothing, Text, ArenaText, Bytes, HeapNode, ArenaNode, Card };

    void Reset() noexcept {
        // Most values of a card are flags and arena texts: they hold nothing of their own.
        if (m_holds == Holds::Nothing || m_holds == Holds::ArenaText) return;
        Release();
    }
    void Release() noexcept;
    // Every member of the union is a pointer, so a move copies the union whole (its object
    // representation, with no branch on what it holds) and leaves `other` holding nothing.
    void TakeFrom(VCardValue& other) noexcept {
        m_type = other.m_type;
        m_holds = other.m_holds;
        m_unitCount = other.m_unitCount;
        m_data = other.m_data;
        other.m_holds = Holds::Nothing;
    }

    ValueType m_type;
    // Mutable, as Text() turns an arena text into a string of its own.
    mutable Holds m_holds = Holds::Nothing;
    // The units of an arena text.
    std::uint32_t m_unitCount = 0;
    union Data {
        std::u16string* text;
        std::vector<unsigned char>* bytes;
        VCardNode* node = nullptr;
        VCardObject* card;
        const char16_t* units;
    };
    mutable Data m_data;
};

// The fixed type name of a kind of value.
std::string_view TypeName(ValueType type);

}  // namespace vcard
