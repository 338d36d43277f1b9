#include "calllog/CCallLogFile.h"
#include "calllog/CallLogFormat.h"
#include "calllog/CallLogListing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: calllog-dump FILE\n"
    "       calllog-dump --mark-deleted ID FILE\n"
    "       calllog-dump --delete-all FILE\n"
    "  lists the calls of a call log (RecordId, Name, Address, Protocol), marks one deleted or\n"
    "  clears the log to its header; a missing file is never created\n";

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
    if (!std::filesystem::exists(file, error)) {
        std::cerr << "calllog-dump: " << file << ": no such call log\n";
        return false;
    }
    if (!log.Open(file)) {
        std::cerr << "calllog-dump: cannot open " << file << "\n";
        return false;
    }
    return true;
}

// A file of another kind is never changed and never listed as records: its size must be the
// header's and whole records' (a listing passes over a last record cut short) and its count not
// negative.
bool IsCallLog(CCallLogFile& log, const std::string& file, bool listing) {
    const auto shape = log.GetShape();
    if (!shape) {
        std::cerr << "calllog-dump: cannot read " << file << "\n";
        return false;
    }
    if (!shape->IsWhole() && !(listing && shape->HasHeader() && shape->count >= 0)) {
        std::cerr << "calllog-dump: not a call log: " << file << " (" << shape->size << " bytes)\n";
        return false;
    }
    if (shape->cutBytes != 0) {
        std::cerr << "calllog-dump: " << file << ": the last record is cut short ("
                  << shape->cutBytes << " of " << calllog::kRecordSize
                  << " bytes) and is passed over\n";
    }
    return true;
}

int Dump(const std::string& file) {
    CCallLogFile log;
    if (!OpenExisting(log, file) || !IsCallLog(log, file, true)) return 1;
    return calllog::WriteListing(log, stdout) ? 0 : 1;
}

// Opens the log for a change and holds its lock from the check through the change.
int Change(const std::string& file, const std::function<int(CCallLogFile&)>& change) {
    CCallLogFile log;
    if (!OpenExisting(log, file)) return 1;
    if (log.IsReadOnly()) {
        std::cerr << "calllog-dump: " << file << " is read-only\n";
        return 1;
    }
    const CCallLogFile::ExclusiveLock lock(log);
    if (!lock.Held()) {
        std::cerr << "calllog-dump: cannot lock " << file << "\n";
        return 1;
    }
    if (!IsCallLog(log, file, false)) return 1;
    return change(log);
}

int MarkDeleted(std::int32_t id, const std::string& file) {
    return Change(file, [&](CCallLogFile& log) {
        if (log.MarkDeleted(id)) return 0;
        std::cerr << "calllog-dump: no record " << id << " could be marked in " << file << "\n";
        return 1;
    });
}

int DeleteAll(const std::string& file) {
    return Change(file, [&](CCallLogFile& log) {
        if (log.DeleteAll()) return 0;
        std::cerr << "calllog-dump: cannot clear " << file << "\n";
        return 1;
    });
}

int Usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

// calllog-dump: lists, marks and clears call.log as the call log page does, for support and
// scripts.
int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && !first.starts_with("-")) return Dump(first);
    if (argc == 3 && first == "--delete-all") return DeleteAll(argv[2]);
    if (argc == 4 && first == "--mark-deleted") {
        const auto id = ParseId(argv[2]);
        if (!id) {
            std::cerr << "calllog-dump: ID must be a number: " << argv[2] << "\n";
            return Usage();
        }
        return MarkDeleted(*id, argv[3]);
    }
    return Usage();
}
