#pragma once

#include <cstdint>
#include <string>

namespace automation {

// The variant types the object layer carries, with their OLE numbers.
enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_BYREF = 0x4000,
};

// One argument or result: a UTF-8 text (standing in for BSTR), a boolean, a 16-bit integer, or
// a boolean by reference pointing at the caller's storage. Only the member named by `vt` is
// meaningful.
struct Variant {
    std::uint16_t vt = VT_EMPTY;
    std::string bstrVal;
    bool boolVal = false;
    std::int16_t iVal = 0;
    bool* pboolVal = nullptr;

    static Variant Text(std::string text);
    static Variant Bool(bool value);
    static Variant Int16(std::int16_t value);
    static Variant BoolRef(bool* target);
};

// Conversion of an argument to a declared parameter type, the only ones the layer performs:
// a text parameter takes a text only; a boolean takes a boolean, or a 16-bit integer (non-zero
// is true); a 16-bit integer takes a 16-bit integer, or a boolean (true is -1, as
// VARIANT_TRUE); a boolean by reference takes only a boolean by reference with a target. Texts
// are never read as numbers. Answers false, leaving `value` as it was, when no rule applies.
bool CoerceTo(Variant& value, std::uint16_t type);

}  // namespace automation
