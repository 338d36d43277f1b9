#pragma once

#include "calllog/CallLogRecord.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Access to call.log, the log of past calls that the host writes: records are appended, listed,
// marked deleted one at a time, or cleared all at once. The file is opened for one task and
// closed again. A log that exists but cannot be written is opened read-only: it lists, but marks
// and clears nothing. Only a regular file is opened. Every change holds an exclusive lock on the
// file (flock), so the host's appends, the page and the tools never write at once.
class CCallLogFile {
  public:
    // What the file's size and header say of it.
    struct Shape {
        std::uint64_t size = 0;
        std::int32_t count = 0;      // the header's; 0 when the header is short
        std::uint64_t records = 0;   // whole records after the header
        std::uint64_t cutBytes = 0;  // bytes of a last record cut short
        bool HasHeader() const { return size >= 8; }
        // A header with a count that is not negative, then whole records only.
        bool IsWhole() const { return HasHeader() && count >= 0 && cutBytes == 0; }
    };

    // Holds the exclusive lock on the open log while it lives (nothing while the log is closed);
    // the changes below take it themselves, and a caller holding it over a check and a change
    // keeps others out in between.
    class ExclusiveLock {
      public:
        explicit ExclusiveLock(CCallLogFile& log);
        ~ExclusiveLock();
        ExclusiveLock(const ExclusiveLock&) = delete;
        ExclusiveLock& operator=(const ExclusiveLock&) = delete;
        bool Held() const { return m_held; }

      private:
        CCallLogFile& m_log;
        bool m_held = false;
    };

    CCallLogFile() = default;
    ~CCallLogFile();
    CCallLogFile(const CCallLogFile&) = delete;
    CCallLogFile& operator=(const CCallLogFile&) = delete;

    // Opens the file for reading and writing, creating it when it is missing, and reads the
    // count from its header (0 when the header is short). False when it could be neither opened
    // nor created.
    bool Open(const std::string& path);
    // Creates the file with an empty header and leaves it open; an existing file or link at the
    // path is never opened or followed. False, with the file left alone, when something exists
    // there already; false after a message box when it cannot be created.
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
    // Cuts the file to its header, in place, with the count 0: a host that holds the log open
    // goes on writing into the same file. False when it could not be cut.
    bool DeleteAll();
    // Appends one record after the last whole one, with the id one past the header's count and
    // every id present, as read under the lock, and sets the count to that id; the record is
    // on disk when it returns. Answers the id; nothing when the log
    // is closed, read-only, not a call log (a short header or a negative count) or the write
    // fails.
    std::optional<std::int32_t> Append(const CallLogRecord& record);

    // The open log's shape as it is now; nothing when closed or its size cannot be read.
    std::optional<Shape> GetShape() const;

    // What GetRecord gives for the ids 1 to the count, in id order, read in one pass over the
    // file: deleted and missing ids are passed over, and a count far above the records present
    // costs no more than the records themselves.
    std::vector<CallLogRecord> GetRecords();
    // The same records, each decoded in turn into one reused record and passed to `visit`, as
    // long as the ids ascend through the file (as the host writes it), for a listing that need
    // not hold them all; the reserved texts, which no listing shows, are left empty. Answers
    // false when they do not: what was visited is then not the list, and GetRecords, which
    // sorts, gives it.
    bool VisitAscending(const std::function<void(const CallLogRecord&)>& visit);

  private:
    bool CreateNew(const std::string& path, bool* existed);
    bool Lock();
    void Unlock();

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::int32_t m_count = 0;
    bool m_readOnly = false;
    int m_lockDepth = 0;
};
