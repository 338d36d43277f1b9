/*
 * Builds a call log as one string in memory and writes it to disk in a single call. Each header or
 * record starts as a zero-filled block of its full size, and numbers and texts are then laid over
 * it at field offsets, so whatever is not written stays zero. Sample records come from arithmetic
 * on the id alone, with no random source or clock.
 */
#include "CallLogWriter.h"

#include "calllog/CallLogFormat.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace calllog_generator {
namespace {

using namespace calllog;

// The buffer must already span the field: bytes past a short text are left as they were, so the
// zero ending comes from the caller's fill.
void PutText(std::string& bytes, Field field, const std::string& text) {
    std::memcpy(bytes.data() + field.offset, text.data(), std::min(text.size(), field.size));
}

// The field's size, not the value's type, sets how many bytes are written.
void PutNumber(std::string& bytes, Field field, std::uint32_t value) {
    WriteLittleEndian(reinterpret_cast<unsigned char*>(bytes.data() + field.offset), field.size,
                      value);
}

constexpr const char* kFirstNames[] = {"Ann",   "bob",   "Carol",  "dave",  "Eve",     "Frank",
                                       "grace", "Heidi", "Ivan",   "judy",  "Mallory", "Oscar",
                                       "Peggy", "trent", "Victor", "Walter"};
constexpr const char* kLastNames[] = {"Smith",  "jones", "White", "Brown", "taylor", "Moore",
                                      "Clark",  "lewis", "Young", "Hall",  "Allen",  "king",
                                      "Wright", "Scott", "green", "Baker", "Adams"};

}  // namespace

std::string EncodeHeader(std::int32_t count) {
    std::string bytes(kHeaderSize, '\0');
    // The cast keeps the bit pattern, so a negative count such as -1 is stored as four FF bytes.
    PutNumber(bytes, Field{0, 4}, static_cast<std::uint32_t>(count));
    PutNumber(bytes, Field{4, 4}, kMarker);
    return bytes;
}

std::string EncodeRecord(const GeneratedRecord& record) {
    std::string bytes(kRecordSize, '\0');
    PutNumber(bytes, kRecordId, static_cast<std::uint32_t>(record.id));
    PutText(bytes, kName, record.name);
    PutText(bytes, kAddress, record.address);
    PutText(bytes, kReserved1, record.reserved1);
    PutText(bytes, kReserved2, record.reserved2);
    PutText(bytes, kProtocol, record.protocol);
    PutNumber(bytes, kDeleted, record.deleted);
    PutNumber(bytes, kReserved3, record.reserved3);
    PutNumber(bytes, kReserved4, record.reserved4);
    return bytes;
}

// The count is not compared with the number of records, so a header that disagrees with its
// contents can be made.
std::string EncodeCallLog(std::int32_t count, const std::vector<GeneratedRecord>& records) {
    std::string bytes = EncodeHeader(count);
    bytes.reserve(kHeaderSize + records.size() * kRecordSize);
    for (const GeneratedRecord& record : records) bytes += EncodeRecord(record);
    return bytes;
}

std::vector<GeneratedRecord> SampleRecords(std::int32_t count) {
    std::vector<GeneratedRecord> records;
    // Without the clamp a negative count would turn into a huge size and reserve would throw; with
    // it the result is empty.
    records.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t id = 1; id <= count; ++id) {
        // Unsigned multiplication wraps at 32 bits, which scatters neighbouring ids. Id 1 gives
        // 0x9E3779B1: first name 1 and last name 11, "bob king", at 10.55.121.126.
        const auto n = static_cast<std::uint32_t>(id) * 2654435761u;
        GeneratedRecord record;
        record.id = id;
        record.name = std::string(kFirstNames[n % std::size(kFirstNames)]) + " " +
                      kLastNames[(n >> 8) % std::size(kLastNames)];
        if (id % 3 == 0) {
            record.address = "host" + std::to_string(id) + ".example.com";
        } else {
            // The last part runs from 1 to 254, never 0 or 255.
            record.address = "10." + std::to_string((n >> 16) % 256) + "." +
                             std::to_string((n >> 8) % 256) + "." + std::to_string(1 + n % 254);
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state only after this;
    // a failed open shows there too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace calllog_generator
