#include "calllog/CCallLogFile.h"

#include "calllog/CallLogFormat.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/BidiIsolate.h"
#include "platform/text/Utf8.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cerrno>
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

// A text field up to its zero byte, or the whole field when it has none.
std::string TextOf(const unsigned char* record, Field field) {
    const char* begin = reinterpret_cast<const char*>(record + field.offset);
    const void* zero = std::memchr(begin, 0, field.size);
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin)
                        : field.size;
    return platform::text::FromLegacy8Bit(std::string_view(begin, length));
}

CallLogRecord Decode(const unsigned char* record) {
    CallLogRecord decoded;
    decoded.RecordId = IdOf(record);
    decoded.Name = TextOf(record, kName);
    decoded.Address = TextOf(record, kAddress);
    decoded.Reserved1 = TextOf(record, kReserved1);
    decoded.Reserved2 = TextOf(record, kReserved2);
    decoded.Protocol = TextOf(record, kProtocol);
    decoded.Deleted =
        static_cast<std::uint16_t>(ReadLittleEndian(record + kDeleted.offset, kDeleted.size));
    decoded.Reserved4 = ReadLittleEndian(record + kReserved4.offset, kReserved4.size);
    return decoded;
}

void ShowCreateFailure(const std::string& path, int error) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    std::string text = resources::LoadString(resources::IDS_CALL_LOG_NOT_CREATED);
    text += " " + platform::text::IsolateBidi(full.empty() ? path : full.string());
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
    // gone; a log written in id order (the usual case) needs no sorting at all.
    struct Entry {
        std::int32_t id;
        bool deleted;
        CallLogRecord record;
    };
    std::vector<Entry> entries;
    bool ascending = true;
    ScanRecords(m_file, [&](const unsigned char* bytes, long) {
        const std::int32_t id = IdOf(bytes);
        if (id < 1 || id > m_count) return false;
        if (!entries.empty() && id <= entries.back().id) ascending = false;
        const bool deleted = IsDeleted(bytes);
        entries.push_back({id, deleted, deleted ? CallLogRecord{} : Decode(bytes)});
        return false;
    });
    if (!ascending) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.id < b.id; });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.id == b.id; }),
                      entries.end());
    }
    records.reserve(entries.size());
    for (Entry& entry : entries) {
        if (!entry.deleted) records.push_back(std::move(entry.record));
    }
    return records;
}
