#pragma once

#include <cstddef>
#include <cstdint>

// The layout of call.log: an 8-byte header (signed count, marker) and 896-byte records, all
// numbers little-endian. The call log's writers in tools/ share it with the reader.
namespace calllog {

constexpr std::size_t kHeaderSize = 8;
constexpr std::uint32_t kMarker = 0x99999999;

constexpr std::size_t kRecordSize = 896;

struct Field {
    std::size_t offset;
    std::size_t size;
};

constexpr Field kRecordId{0, 4};
constexpr Field kName{4, 56};
constexpr Field kAddress{60, 56};
constexpr Field kReserved1{116, 256};
constexpr Field kReserved2{372, 512};
constexpr Field kProtocol{884, 4};
constexpr Field kDeleted{888, 2};
constexpr Field kReserved3{890, 2};
constexpr Field kReserved4{892, 4};

// The value of Deleted that marks a record deleted; any other value is a live record.
constexpr std::uint16_t kDeletedMark = 1;

inline std::uint32_t ReadLittleEndian(const unsigned char* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

inline void WriteLittleEndian(unsigned char* bytes, std::size_t size, std::uint32_t value) {
    for (std::size_t i = 0; i < size; ++i, value >>= 8) bytes[i] = value & 0xFF;
}

}  // namespace calllog
