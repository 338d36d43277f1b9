#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace automation {

// A 128-bit class, interface or library identifier.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    bool operator==(const Guid&) const = default;
    auto operator<=>(const Guid&) const = default;
};

// Reads exactly the braced form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", hex digits in either
// case, nothing before or after; anything else answers nothing.
std::optional<Guid> ParseGuid(std::string_view text);

// The braced form with upper-case digits, as the registry holds it.
std::string ToString(const Guid& guid);

}  // namespace automation
