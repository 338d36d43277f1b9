#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes call.log files as the host writes them, for tests, benchmarks and the demo.
namespace calllog_generator {

struct GeneratedRecord {
    std::int32_t id = 0;
    std::string name;
    std::string address;
    std::string protocol = "TCP";
    std::string reserved1;
    std::string reserved2;
    std::uint16_t deleted = 0;
    std::uint16_t reserved3 = 0;
    std::uint32_t reserved4 = 0;
};

// The 8-byte header: the count, then the marker.
std::string EncodeHeader(std::int32_t count);
// One 896-byte record. Each text is written into its field and ends with a zero byte when it
// is shorter than the field; a longer text is cut to the field, with no zero byte.
std::string EncodeRecord(const GeneratedRecord& record);
// A whole file: the header with `count`, then the records in the order given.
std::string EncodeCallLog(std::int32_t count, const std::vector<GeneratedRecord>& records);

// Records 1 to `count` with names in mixed case, IPv4 addresses and host names, protocol "TCP".
// The same count always gives the same records.
std::vector<GeneratedRecord> SampleRecords(std::int32_t count);

// Writes the bytes to the file; false when it cannot be written in full.
bool WriteBytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace calllog_generator
