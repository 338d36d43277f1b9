/*
 * Adds calls to call.log and lists them, both through CCallLogFile and a name relative to the
 * current folder. A change of folder between two calls therefore makes them work on different
 * files.
 */
#include "HostCallLog.h"

#include "calllog/CCallLogFile.h"
#include "calllog/CallLogListing.h"
#include "calllog/CallLogTime.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

constexpr const char* kCallLog = "call.log";

}  // namespace

std::string ProtocolOf(const std::string& connectType) {
    if (connectType == "TCP/IP" || connectType == "TCP") return "TCP";
    if (connectType == "Modem") return "MOD";
    // A type shorter than three characters comes back whole, and an empty one stays empty.
    return connectType.substr(0, 3);
}

bool RecordCall(const std::string& name, const std::string& address, const std::string& connectType,
                std::string* error) {
    CCallLogFile log;
    std::error_code ignored;
    // The full path serves the error messages only; the log itself is opened by its relative name.
    const std::string file = std::filesystem::absolute(kCallLog, ignored).string();
    if (!log.Open(kCallLog)) {
        *error = "cannot open or create " + file;
        return false;
    }
    CallLogRecord record;
    record.Name = name;
    record.Address = address;
    record.Protocol = ProtocolOf(connectType);
    record.Reserved1 = calllog::FormatCallTime(std::time(nullptr));
    // A log can open and still be read-only, so a successful Open does not yet mean the call can
    // be added.
    if (log.IsReadOnly() || !log.Append(record)) {
        *error = "cannot add the call to " + file;
        return false;
    }
    return true;
}

int ListCalls() {
    std::error_code error;
    // Looked for before Open, so that listing does not create the log.
    if (!std::filesystem::exists(kCallLog, error)) return 0;
    if (!std::filesystem::is_regular_file(kCallLog, error)) {
        std::fprintf(stderr, "velmora-host: %s is not a call log\n", kCallLog);
        return 1;
    }
    CCallLogFile log;
    if (!log.Open(kCallLog)) {
        std::fprintf(stderr, "velmora-host: cannot open %s\n", kCallLog);
        return 1;
    }
    return calllog::WriteListing(log, stdout) ? 0 : 1;
}
