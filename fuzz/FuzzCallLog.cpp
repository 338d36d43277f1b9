#include "SilentMessageBox.h"
#include "calllog/CCallLogFile.h"
#include "calllog/CallLogTime.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The input is a whole call.log: listed (with the date and time of each call), looked up by
// the ids it carries and by the count, then marked, as the call log page and calllog-dump do;
// then the host appends a call, which must read back under the id it was given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentMessageBox boxes;
    static const int fd = memfd_create("call.log", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    CCallLogFile log;
    if (!log.Open(path)) return 0;
    const auto records = log.GetRecords();
    // A listing of a log in id order gives the same records, without the reserved texts.
    std::vector<CallLogRecord> visited;
    if (log.VisitAscending([&](const CallLogRecord& listed) { visited.push_back(listed); })) {
        if (visited.size() != records.size()) __builtin_trap();
        for (std::size_t i = 0; i < visited.size(); ++i) {
            CallLogRecord expected = records[i];
            expected.Reserved1.clear();
            expected.Reserved2.clear();
            if (!(visited[i] == expected)) __builtin_trap();
        }
    }
    CallLogRecord record;
    for (const auto& listed : records) {
        log.GetRecord(listed.RecordId, record);
        calllog::ParseCallTime(listed.Reserved1);
    }
    log.GetRecord(log.GetCount(), record);
    if (!records.empty()) log.MarkDeleted(records.back().RecordId);
    log.MarkDeleted(log.GetCount());
    CallLogRecord call;
    call.Name = "Ann Smith";
    call.Reserved1 = "2026-12-21 09:30:05";
    const std::optional<std::int32_t> id = log.Append(call);
    log.Close();
    if (id && (!log.Open(path) || !log.GetRecord(*id, record) || record.Name != call.Name))
        __builtin_trap();
    return 0;
}
