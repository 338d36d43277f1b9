#include "vcard/VCardFileText.h"

#include "platform/text/Charset.h"

#include <algorithm>

namespace vcard {
namespace {

// A file without a mark is taken as UTF-16 when its first characters are ASCII with a zero
// byte beside each, as every card's first line is.
bool LooksLikeUtf16(std::string_view bytes, bool bigEndian) {
    const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 4);
    if (units == 0) return false;
    for (std::size_t i = 0; i < units; ++i) {
        const auto high = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto low = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        if (high != 0 || low == 0 || low >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string_view FileTextForReaders(std::string_view bytes, std::string& storage) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
    bool bigEndian = false;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        bigEndian = bytes.front() == '\xFE';
        bytes.remove_prefix(2);
    } else if (LooksLikeUtf16(bytes, true)) {
        bigEndian = true;
    } else if (!LooksLikeUtf16(bytes, false)) {
        return bytes;
    }
    storage = platform::text::FromUtf16(bytes, bigEndian);
    return storage;
}

}  // namespace vcard
