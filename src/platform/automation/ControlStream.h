#pragma once

#include "platform/automation/HResult.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace automation {

// What a control persists: its version and its extent. The stream is the magic "VLMC", then
// major and minor version (16 bits each) and width and height (32 bits each), little-endian.
// Later minor versions may append; a reader takes the fields it knows.
struct ControlState {
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

std::string WriteControlState(const ControlState& state);

// STG_E_INVALIDHEADER for a foreign stream, STG_E_OLDFORMAT for another major version,
// STG_E_READFAULT for a stream that ends early; *state is untouched then.
HRESULT ReadControlState(std::string_view stream, std::uint16_t expectedMajor, ControlState* state);

}  // namespace automation
