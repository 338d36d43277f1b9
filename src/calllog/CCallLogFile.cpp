#include "calllog/CCallLogFile.h"

#include "calllog/CallLogFormat.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/Utf8.h"
#include "resources/StringTable.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

using namespace calllog;

// Records are read a block at a time: a scan of a large log costs few reads.
constexpr std::size_t kRecordsPerRead = 256;

// Visits the records in file order from just after the header; `visit(record, offset)` answers
// true to stop. A record cut short or a read error ends the scan.
template <typename Visit>
void ScanRecords(std::FILE* file, Visit&& visit) {
    if (std::fseek(file, kHeaderSize, SEEK_SET) != 0) return;
    std::vector<unsigned char> block(kRecordSize * kRecordsPerRead);
    long offset = kHeaderSize;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        const std::size_t whole = got / kRecordSize;
        for (std::size_t i = 0; i < whole; ++i, offset += kRecordSize) {
            if (visit(block.data() + i * kRecordSize, offset)) return;
        }
        if (got < block.size()) return;
    }
}

std::int32_t IdOf(const unsigned char* record) {
    return static_cast<std::int32_t>(ReadLittleEndian(record + kRecordId.offset, kRecordId.size));
}

bool IsDeleted(const unsigned char* record) {
    return ReadLittleEndian(record + kDeleted.offset, kDeleted.size) == kDeletedMark;
}

// A text field up to its zero byte, or the whole field when it has none, into `out` (whose
// storage a reused record keeps).
void AssignText(std::string& out, const unsigned char* record, Field field) {
    const char* begin = reinterpret_cast<const char*>(record + field.offset);
    const void* zero = std::memchr(begin, 0, field.size);
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin)
                        : field.size;
    const std::string_view text(begin, length);
    if (platform::text::IsValidUtf8(text))
        out.assign(text);
    else
        out = platform::text::FromWindows1252(text);
}

void DecodeInto(const unsigned char* record, CallLogRecord& decoded) {
    decoded.RecordId = IdOf(record);
    AssignText(decoded.Name, record, kName);
    AssignText(decoded.Address, record, kAddress);
    AssignText(decoded.Reserved1, record, kReserved1);
    AssignText(decoded.Reserved2, record, kReserved2);
    AssignText(decoded.Protocol, record, kProtocol);
    decoded.Deleted =
        static_cast<std::uint16_t>(ReadLittleEndian(record + kDeleted.offset, kDeleted.size));
    decoded.Reserved4 = ReadLittleEndian(record + kReserved4.offset, kReserved4.size);
}

CallLogRecord Decode(const unsigned char* record) {
    CallLogRecord decoded;
    DecodeInto(record, decoded);
    return decoded;
}

// Writes the text into its field ending with a zero byte, cut at a character boundary.
void PutText(unsigned char* record, Field field, const std::string& text) {
    std::size_t length = std::min(text.size(), field.size - 1);
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memset(record + field.offset, 0, field.size);
    std::memcpy(record + field.offset, text.data(), length);
}

// An flock held for a scope; released when the scope ends.
class ExclusiveLock {
  public:
    explicit ExclusiveLock(int fd) : m_fd(fd) {
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_fd = -1;
                return;
            }
        }
    }
    ~ExclusiveLock() {
        if (m_fd >= 0) ::flock(m_fd, LOCK_UN);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    bool Held() const { return m_fd >= 0; }

  private:
    int m_fd;
};

void ShowCreateFailure(const std::string& path, int error) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    std::string text = resources::LoadString(resources::IDS_CALL_LOG_NOT_CREATED);
    text += " " + (full.empty() ? path : full.string());
    if (error != 0) text += " (" + std::string(std::strerror(error)) + ")";
    platform::ShowMessageBox(text, resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

}  // namespace

CCallLogFile::~CCallLogFile() { Close(); }

bool CCallLogFile::Open(const std::string& path) {
    Close();
    m_path = path;
    m_count = 0;
    m_file = std::fopen(path.c_str(), "r+b");
    if (m_file == nullptr && !Create(path)) {
        // Present but not writable: listed, never changed.
        m_file = std::fopen(path.c_str(), "rb");
        m_readOnly = m_file != nullptr;
    }
    if (m_file == nullptr) return false;
    unsigned char header[kHeaderSize];
    if (std::fseek(m_file, 0, SEEK_SET) == 0 &&
        std::fread(header, 1, kHeaderSize, m_file) == kHeaderSize) {
        m_count = static_cast<std::int32_t>(ReadLittleEndian(header, 4));
    }
    return true;
}

bool CCallLogFile::Create(const std::string& path) {
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        return false;
    }
    Close();
    m_path = path;
    m_count = 0;
    m_file = std::fopen(path.c_str(), "w+b");
    int error = errno;
    if (m_file != nullptr) {
        unsigned char header[kHeaderSize];
        WriteLittleEndian(header, 4, 0);
        WriteLittleEndian(header + 4, 4, kMarker);
        if (std::fwrite(header, 1, kHeaderSize, m_file) == kHeaderSize &&
            std::fflush(m_file) == 0) {
            return true;
        }
        error = errno;
        Close();
    }
    ShowCreateFailure(path, error);
    return false;
}

bool CCallLogFile::Close() {
    if (m_file == nullptr) return false;
    std::fclose(m_file);
    m_file = nullptr;
    m_readOnly = false;
    return true;
}

bool CCallLogFile::GetRecord(std::int32_t id, CallLogRecord& record) {
    if (m_file == nullptr) return false;
    bool found = false;
    ScanRecords(m_file, [&](const unsigned char* bytes, long) {
        if (IdOf(bytes) != id) return false;
        found = !IsDeleted(bytes);
        if (found) record = Decode(bytes);
        return true;
    });
    return found;
}

bool CCallLogFile::MarkDeleted(std::int32_t id) {
    if (m_file == nullptr || m_readOnly) return false;
    unsigned char record[kRecordSize];
    long position = -1;
    ScanRecords(m_file, [&](const unsigned char* bytes, long offset) {
        if (IdOf(bytes) != id) return false;
        std::memcpy(record, bytes, kRecordSize);
        position = offset;
        return true;
    });
    if (position < 0) return false;
    WriteLittleEndian(record + kDeleted.offset, kDeleted.size, kDeletedMark);
    return std::fseek(m_file, position, SEEK_SET) == 0 &&
           std::fwrite(record, 1, kRecordSize, m_file) == kRecordSize && std::fflush(m_file) == 0;
}

bool CCallLogFile::DeleteAll() {
    if (m_readOnly) return false;
    Close();
    std::error_code error;
    const bool removed = std::filesystem::remove(m_path, error) || !error;
    const bool opened = Open(m_path);
    return removed && opened && !m_readOnly;
}

std::vector<CallLogRecord> CCallLogFile::GetRecords() {
    std::vector<CallLogRecord> records;
    if (m_file == nullptr || m_count <= 0) return records;
    // The first record carrying an id decides, so deleted ones are kept until duplicates are
    // gone; a log written in id order (the usual case) needs no sorting at all. The records
    // are decoded once into their final vector, sized for the file, and only moved when one
    // must go.
    struct Key {
        std::int32_t id;
        bool deleted;
    };
    std::vector<Key> keys;
    struct stat status {};
    if (::fstat(::fileno(m_file), &status) == 0 && status.st_size > 0) {
        const auto inFile = static_cast<std::size_t>(status.st_size) / kRecordSize;
        const std::size_t expected = std::min(inFile, static_cast<std::size_t>(m_count));
        keys.reserve(expected);
        records.reserve(expected);
    }
    bool ascending = true;
    ScanRecords(m_file, [&](const unsigned char* bytes, long) {
        const std::int32_t id = IdOf(bytes);
        if (id < 1 || id > m_count) return false;
        if (!keys.empty() && id <= keys.back().id) ascending = false;
        const bool deleted = IsDeleted(bytes);
        keys.push_back({id, deleted});
        records.push_back(deleted ? CallLogRecord{} : Decode(bytes));
        return false;
    });
    if (ascending) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (keys[i].deleted) continue;
            if (kept != i) records[kept] = std::move(records[i]);
            ++kept;
        }
        records.resize(kept);
        return records;
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a].id < keys[b].id; });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::size_t a, std::size_t b) { return keys[a].id == keys[b].id; }),
                order.end());
    std::vector<CallLogRecord> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) {
        if (!keys[i].deleted) sorted.push_back(std::move(records[i]));
    }
    return sorted;
}

bool CCallLogFile::VisitAscending(const std::function<void(const CallLogRecord&)>& visit) {
    if (m_file == nullptr || m_count <= 0) return true;
    CallLogRecord record;
    std::int32_t last = 0;
    bool ascending = true;
    ScanRecords(m_file, [&](const unsigned char* bytes, long) {
        const std::int32_t id = IdOf(bytes);
        if (id < 1 || id > m_count) return false;
        if (id <= last) {
            ascending = false;
            return true;
        }
        last = id;
        if (IsDeleted(bytes)) return false;
        DecodeInto(bytes, record);
        visit(record);
        return false;
    });
    return ascending;
}

std::int32_t CCallLogFile::Append(CallLogRecord record) {
    if (m_file == nullptr || m_readOnly) return 0;
    const ExclusiveLock lock(::fileno(m_file));
    if (!lock.Held()) return 0;
    // Another process may have appended since Open: the header and the records are read anew.
    unsigned char header[kHeaderSize];
    WriteLittleEndian(header, 4, 0);
    WriteLittleEndian(header + 4, 4, kMarker);
    std::int32_t highest = 0;
    if (std::fseek(m_file, 0, SEEK_SET) == 0 &&
        std::fread(header, 1, kHeaderSize, m_file) == kHeaderSize) {
        highest = static_cast<std::int32_t>(ReadLittleEndian(header, 4));
    }
    // A record cut short at the end is written over, so records stay aligned.
    long end = kHeaderSize;
    ScanRecords(m_file, [&](const unsigned char* bytes, long offset) {
        highest = std::max(highest, IdOf(bytes));
        end = offset + static_cast<long>(kRecordSize);
        return false;
    });
    if (highest == INT32_MAX) return 0;
    record.RecordId = std::max(highest, 0) + 1;
    unsigned char bytes[kRecordSize] = {};
    WriteLittleEndian(bytes + kRecordId.offset, kRecordId.size,
                      static_cast<std::uint32_t>(record.RecordId));
    PutText(bytes, kName, record.Name);
    PutText(bytes, kAddress, record.Address);
    PutText(bytes, kReserved1, record.Reserved1);
    PutText(bytes, kReserved2, record.Reserved2);
    PutText(bytes, kProtocol, record.Protocol);
    WriteLittleEndian(bytes + kDeleted.offset, kDeleted.size, record.Deleted);
    WriteLittleEndian(bytes + kReserved4.offset, kReserved4.size, record.Reserved4);
    WriteLittleEndian(header, 4, static_cast<std::uint32_t>(record.RecordId));
    const bool written = std::fseek(m_file, end, SEEK_SET) == 0 &&
                         std::fwrite(bytes, 1, kRecordSize, m_file) == kRecordSize &&
                         std::fseek(m_file, 0, SEEK_SET) == 0 &&
                         std::fwrite(header, 1, kHeaderSize, m_file) == kHeaderSize &&
                         std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    if (!written) return 0;
    m_count = record.RecordId;
    return record.RecordId;
}
