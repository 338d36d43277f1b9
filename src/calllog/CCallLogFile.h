#pragma once

#include "calllog/CallLogRecord.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Access to call.log, the log of past calls that the host writes: records are listed, marked
// deleted one at a time, or cleared all at once. The file is opened for one task and closed
// again. A log that exists but cannot be written is opened read-only: it lists, but marks and
// clears nothing.
class CCallLogFile {
  public:
    CCallLogFile() = default;
    ~CCallLogFile();
    CCallLogFile(const CCallLogFile&) = delete;
    CCallLogFile& operator=(const CCallLogFile&) = delete;

    // Opens the file for reading and writing, creating it when it is missing, and reads the
    // count from its header (0 when the header is short). False when it could be neither opened
    // nor created.
    bool Open(const std::string& path);
    // Creates the file with an empty header and leaves it open. False, with the file left
    // alone, when it exists already; false after a message box when it cannot be created.
    bool Create(const std::string& path);
    bool Close();

    std::int32_t GetCount() const { return m_count; }
    bool IsOpen() const { return m_file != nullptr; }
    bool IsReadOnly() const { return m_file != nullptr && m_readOnly; }

    // The first record carrying the id decides: false when it is deleted or when no record
    // carries the id.
    bool GetRecord(std::int32_t id, CallLogRecord& record);
    // Sets Deleted of the first record carrying the id and writes that record back whole.
    bool MarkDeleted(std::int32_t id);
    // Deletes the file and opens it anew, empty. False when it could not be removed.
    bool DeleteAll();

    // Adds a record at the end under an exclusive lock on the file, so writers in other
    // processes neither interleave nor take the same id: the record gets the next free id
    // (above the header's count and every id present) and the header's count becomes that id.
    // Texts longer than their field are cut at a character boundary. Answers the id, 0 when
    // the log is closed, read-only or the write failed.
    std::int32_t Append(CallLogRecord record);

    // What GetRecord gives for the ids 1 to the count, in id order, read in one pass over the
    // file: deleted and missing ids are passed over, and a count far above the records present
    // costs no more than the records themselves.
    std::vector<CallLogRecord> GetRecords();
    // The same records, each decoded in turn into one reused record and passed to `visit`, as
    // long as the ids ascend through the file (as the host writes it), for a listing that need
    // not hold them all. Answers false when they do not: what was visited is then not the
    // list, and GetRecords, which sorts, gives it.
    bool VisitAscending(const std::function<void(const CallLogRecord&)>& visit);

  private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::int32_t m_count = 0;
    bool m_readOnly = false;
};
