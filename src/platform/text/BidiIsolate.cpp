/*
 * Wraps text in a directional isolate when its characters could disturb the order of the text
 * around it. NeedsIsolation scans for such characters, and IsolateBidi then copies the text while
 * keeping its isolates balanced inside the wrapper.
 */
#include "platform/text/BidiIsolate.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform::text {
namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopIsolate = "\u2069";

bool IsIsolateInitiator(UChar32 c) { return c == 0x2066 || c == 0x2067 || c == 0x2068; }

bool NeedsIsolation(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for ill-formed bytes and still moves on; they have no
        // direction to look up.
        if (c < 0) continue;
        switch (u_charDirection(c)) {
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_POP_DIRECTIONAL_FORMAT:
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
            case U_POP_DIRECTIONAL_ISOLATE:
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

std::string IsolateBidi(std::string_view utf8) {
    if (!NeedsIsolation(utf8)) return std::string(utf8);
    std::string out(kFirstStrongIsolate);
    out.reserve(utf8.size() + 2 * kFirstStrongIsolate.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    // Isolates opened by the text itself and not yet closed. Embeddings and overrides need no
    // count, since the pop that closes an isolate also ends those begun inside it.
    int open = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (IsIsolateInitiator(c)) {
            ++open;
        } else if (c == 0x2069) {
            // With none open, this pop would match the wrapper's own initiator, so it is not
            // copied.
            if (open == 0) continue;
            --open;
        }
        out.append(
            utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    // One pop for each isolate left open, then the wrapper's: a text with a single unclosed U+2067
    // ends in two pops.
    for (; open > 0; --open) out += kPopIsolate;
    out += kPopIsolate;
    return out;
}

}  // namespace platform::text
