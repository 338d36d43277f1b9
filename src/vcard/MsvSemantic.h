#pragma once

namespace vcard {

class VCardObject;

// The value that a token or rule of the msv grammar passes on. Texts and lists live in the
// builder and are referred to by index (-1 for none), so the parser stack holds plain data.
struct MsvSemantic {
    int text = -1;
    int list = -1;
    // The property's or known flag's row in its table; -1 for an extension name.
    int code = -1;
    VCardObject* card = nullptr;
};

}  // namespace vcard
