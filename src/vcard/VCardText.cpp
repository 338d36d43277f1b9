#include "vcard/VCardText.h"

#include <cstring>

namespace vcard {

void AppendUnits(std::u16string& units, std::string_view bytes) {
    // A zero byte ends the text.
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    const std::size_t size =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data())
             : bytes.size();
    const std::size_t start = units.size();
    units.resize(start + size);
    char16_t* out = units.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t byte = in[i];
        out[i] = byte == '\n' ? kLineSeparator : byte == '\r' ? kParagraphSeparator : byte;
    }
}

std::u16string ToUnits(std::string_view bytes) {
    std::u16string units;
    AppendUnits(units, bytes);
    return units;
}

std::string FromUnits(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(units.size());
    for (const char16_t unit : units) {
        if (unit == kLineSeparator) {
            bytes += '\n';
        } else if (unit == kParagraphSeparator) {
            bytes += '\r';
        } else {
            bytes += static_cast<char>(unit & 0xFF);
        }
    }
    return bytes;
}

}  // namespace vcard
