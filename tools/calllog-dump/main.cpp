#include "calllog/CCallLogFile.h"
#include "calllog/CallLogListing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: calllog-dump FILE\n"
    "       calllog-dump --mark-deleted ID FILE\n"
    "       calllog-dump --delete-all FILE\n";

std::optional<std::int32_t> ParseId(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The log is opened only when it is there: these commands never create one.
bool OpenExisting(CCallLogFile& log, const std::string& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        std::cerr << "calllog-dump: " << file << ": no such call log\n";
        return false;
    }
    if (!log.Open(file)) {
        std::cerr << "calllog-dump: cannot open " << file << "\n";
        return false;
    }
    return true;
}

int Dump(const std::string& file) {
    CCallLogFile log;
    if (!OpenExisting(log, file)) return 1;
    return calllog::WriteListing(log, stdout) ? 0 : 1;
}

int MarkDeleted(std::int32_t id, const std::string& file) {
    CCallLogFile log;
    if (!OpenExisting(log, file)) return 1;
    if (log.IsReadOnly()) {
        std::cerr << "calllog-dump: " << file << " is read-only\n";
        return 1;
    }
    if (!log.MarkDeleted(id)) {
        std::cerr << "calllog-dump: no record " << id << " could be marked in " << file << "\n";
        return 1;
    }
    return 0;
}

int DeleteAll(const std::string& file) {
    CCallLogFile log;
    if (!OpenExisting(log, file)) return 1;
    if (log.IsReadOnly()) {
        std::cerr << "calllog-dump: " << file << " is read-only\n";
        return 1;
    }
    if (!log.DeleteAll()) {
        std::cerr << "calllog-dump: cannot clear " << file << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// calllog-dump: lists, marks and clears call.log as the call log page does, for support and
// scripts.
int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && !first.starts_with("--")) return Dump(first);
    if (argc == 3 && first == "--delete-all") return DeleteAll(argv[2]);
    if (argc == 4 && first == "--mark-deleted") {
        const auto id = ParseId(argv[2]);
        if (!id) {
            std::cerr << "calllog-dump: ID must be a number: " << argv[2] << "\n";
            return 2;
        }
        return MarkDeleted(*id, argv[3]);
    }
    std::cerr << kUsage;
    return 2;
}
