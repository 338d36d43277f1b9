/*
 * Builds variants and converts arguments in place. Each factory sets vt together with the one
 * member that vt names, and CoerceTo counts on that pairing when it reads iVal or boolVal.
 */
#include "platform/automation/Variant.h"

#include <utility>

namespace automation {

Variant Variant::Text(std::string text) {
    Variant v;
    v.vt = VT_BSTR;
    v.bstrVal = std::move(text);
    return v;
}

Variant Variant::Bool(bool value) {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
}

Variant Variant::Int16(std::int16_t value) {
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

Variant Variant::BoolRef(bool* target) {
    Variant v;
    v.vt = VT_BOOL | VT_BYREF;
    v.pboolVal = target;
    return v;
}

bool CoerceTo(Variant& value, std::uint16_t type) {
    // Matching types are not enough here: a null target is refused too, so after true pboolVal can
    // be written through.
    if (type == (VT_BOOL | VT_BYREF)) return value.vt == type && value.pboolVal != nullptr;
    if (value.vt == type) return true;
    if (type == VT_BOOL && value.vt == VT_I2) {
        value = Variant::Bool(value.iVal != 0);
        return true;
    }
    if (type == VT_I2 && value.vt == VT_BOOL) {
        value = Variant::Int16(value.boolVal ? -1 : 0);
        return true;
    }
    return false;
}

}  // namespace automation
