#pragma once

#include <cstddef>

namespace vcard {

class VCardObject;

// The value that a token or rule of the mime grammar passes on: a stretch of the input
// buffer, a table row, or a card. Plain data, as the parser stack requires.
struct MimeSemantic {
    const char* text = nullptr;
    std::size_t size = 0;
    int code = -1;
    VCardObject* card = nullptr;
};

}  // namespace vcard
