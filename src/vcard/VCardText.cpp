#include "vcard/VCardText.h"

namespace vcard {

void AppendUnits(std::u16string& units, std::string_view bytes) {
    const std::size_t start = units.size();
    units.resize(start + bytes.size());
    char16_t* out = units.data() + start;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > '\r') {
            *out++ = byte;
            continue;
        }
        if (byte == 0) break;
        *out++ = byte == '\n' ? kLineSeparator : byte == '\r' ? kParagraphSeparator : byte;
    }
    units.resize(static_cast<std::size_t>(out - units.data()));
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
