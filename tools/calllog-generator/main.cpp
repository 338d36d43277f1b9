/*
 * Parses the command line into an optional header count, a set of ids and the operands, then
 * generates the records, marks the chosen ones and writes the file. Nothing is written until all
 * arguments have been accepted. The exit code is 2 for bad usage and 1 for a failed write.
 */
#include "CallLogWriter.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: calllog-generator [--count N] [--deleted ID[,ID...]] RECORDS FILE\n"
    "  writes a call log of RECORDS records with the ids 1 to RECORDS; the header's count is\n"
    "  RECORDS unless --count gives another; --deleted marks those ids deleted\n";

// The whole text must be a number, so "12x" is refused. A value too large for long long comes back
// as the nearest limit, which InInt32 then turns down.
std::optional<long long> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return value;
}

bool InInt32(long long value) { return value >= -2147483648LL && value <= 2147483647LL; }

}  // namespace

// calllog-generator: writes call.log files for tests, benchmarks and the demo.
int main(int argc, char** argv) {
    std::optional<long long> count;
    std::set<long long> deleted;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // An option given last, without a value, fails this test and ends in the usage message
        // below.
        if ((arg == "--count" || arg == "--deleted") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--count") {
                count = Number(value);
                if (!count || !InInt32(*count)) {
                    std::cerr << "calllog-generator: --count must be a 32-bit number\n" << kUsage;
                    return 2;
                }
                continue;
            }
            std::stringstream ids(value);
            // "3,5" yields 3 and 5; an empty item between commas is refused, while a trailing
            // comma adds nothing.
            for (std::string id; std::getline(ids, id, ',');) {
                const auto number = Number(id);
                if (!number) {
                    std::cerr << "calllog-generator: --deleted takes numbers\n" << kUsage;
                    return 2;
                }
                deleted.insert(*number);
            }
        } else if (arg.starts_with("-") && !Number(arg)) {
            std::cerr << kUsage;
            return 2;
        } else {
            // A negative number also lands here, so -5 given as RECORDS is refused by the range
            // check after the loop.
            operands.push_back(arg);
        }
    }
    // A wrong number of operands and an unreadable number both become nullopt and share one error
    // path.
    const auto records = operands.size() == 2 ? Number(operands[0]) : std::nullopt;
    if (!records || *records < 0 || !InInt32(*records)) {
        std::cerr << kUsage;
        return 2;
    }
    auto sample = calllog_generator::SampleRecords(static_cast<std::int32_t>(*records));
    for (auto& record : sample) {
        // Ids beyond the generated range match no record and have no effect.
        if (deleted.count(record.id) != 0) record.deleted = 1;
    }
    // Only the header changes: "--count 10 3 FILE" still writes three records under a count of 10.
    const auto header = static_cast<std::int32_t>(count.value_or(*records));
    if (!calllog_generator::WriteBytes(operands[1],
                                       calllog_generator::EncodeCallLog(header, sample))) {
        std::cerr << "calllog-generator: cannot write " << operands[1] << "\n";
        return 1;
    }
    return 0;
}
