/*
 * Writes a ControlState as a 16-byte string and reads it back. Both directions move integers one
 * byte at a time, so the layout does not depend on the host's byte order. The fixed offsets in the
 * reader must match the order in which the writer appends.
 */
#include "platform/automation/ControlStream.h"

namespace automation {
namespace {

constexpr std::string_view kMagic = "VLMC";
constexpr std::size_t kSize = 16;

void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Get(std::string_view in, std::size_t pos, int bytes) {
    std::uint32_t value = 0;
    // Going through unsigned char keeps a byte such as 0xFF from sign-extending and setting the
    // higher bits.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    return value;
}

}  // namespace

std::string WriteControlState(const ControlState& state) {
    std::string out(kMagic);
    Put(out, state.majorVersion, 2);
    Put(out, state.minorVersion, 2);
    Put(out, static_cast<std::uint32_t>(state.width), 4);
    Put(out, static_cast<std::uint32_t>(state.height), 4);
    return out;
}

HRESULT ReadControlState(std::string_view stream, std::uint16_t expectedMajor,
                         ControlState* state) {
    if (!state) return E_POINTER;
    if (stream.size() < kMagic.size()) return STG_E_READFAULT;
    if (stream.substr(0, kMagic.size()) != kMagic) return STG_E_INVALIDHEADER;
    if (stream.size() < 6) return STG_E_READFAULT;
    // Checked before the full length, so a short stream of another major version answers
    // STG_E_OLDFORMAT, not a read fault.
    if (Get(stream, 4, 2) != expectedMajor) return STG_E_OLDFORMAT;
    if (stream.size() < kSize) return STG_E_READFAULT;
    state->majorVersion = static_cast<std::uint16_t>(Get(stream, 4, 2));
    state->minorVersion = static_cast<std::uint16_t>(Get(stream, 6, 2));
    state->width = static_cast<std::int32_t>(Get(stream, 8, 4));
    state->height = static_cast<std::int32_t>(Get(stream, 12, 4));
    return S_OK;
}

}  // namespace automation
