#include "calllog/CCallLogFile.h"

#include "calllog/CallLogFormat.h"
#include "calllog/MappedCallLog.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/messagebox/MessageBox.h"
#include "platform/text/BidiIsolate.h"
#include "platform/text/Utf8.h"
#include "resources/StringTable.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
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

// Every field but the two reserved texts, which a listing neither shows nor copies.
void DecodeListedInto(const unsigned char* record, CallLogRecord& decoded) {
    decoded.RecordId = IdOf(record);
    AssignText(decoded.Name, record, kName);
    AssignText(decoded.Address, record, kAddress);
    AssignText(decoded.Protocol, record, kProtocol);
    decoded.Deleted =
        static_cast<std::uint16_t>(ReadLittleEndian(record + kDeleted.offset, kDeleted.size));
    decoded.Reserved4 = ReadLittleEndian(record + kReserved4.offset, kReserved4.size);
}

CallLogRecord Decode(const unsigned char* record) {
    CallLogRecord decoded;
    DecodeListedInto(record, decoded);
    AssignText(decoded.Reserved1, record, kReserved1);
    AssignText(decoded.Reserved2, record, kReserved2);
    return decoded;
}

// A text cut to its field, always ending with a zero byte, never in the middle of a character.
void PutText(unsigned char* record, Field field, std::string_view text) {
    const std::string_view kept = platform::text::LeftBytes(text, field.size - 1);
    std::memcpy(record + field.offset, kept.data(), kept.size());
}

void Encode(const CallLogRecord& record, std::int32_t id, unsigned char* bytes) {
    std::memset(bytes, 0, kRecordSize);
    WriteLittleEndian(bytes + kRecordId.offset, kRecordId.size, static_cast<std::uint32_t>(id));
    PutText(bytes, kName, record.Name);
    PutText(bytes, kAddress, record.Address);
    PutText(bytes, kReserved1, record.Reserved1);
    PutText(bytes, kReserved2, record.Reserved2);
    PutText(bytes, kProtocol, record.Protocol);
    WriteLittleEndian(bytes + kDeleted.offset, kDeleted.size, record.Deleted);
    WriteLittleEndian(bytes + kReserved4.offset, kReserved4.size, record.Reserved4);
}

bool WriteAt(std::FILE* file, long position, const unsigned char* bytes, std::size_t size) {
    return std::fseek(file, position, SEEK_SET) == 0 && std::fwrite(bytes, 1, size, file) == size &&
           std::fflush(file) == 0;
}

bool WriteHeader(std::FILE* file, std::int32_t count) {
    unsigned char header[kHeaderSize];
    WriteLittleEndian(header, 4, static_cast<std::uint32_t>(count));
    WriteLittleEndian(header + 4, 4, kMarker);
    return WriteAt(file, 0, header, kHeaderSize);
}

void ShowCreateFailure(const std::string& path, const std::string& why) {
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    std::string text = resources::LoadString(resources::IDS_CALL_LOG_NOT_CREATED);
    text += " " + platform::text::IsolateBidi(full.empty() ? path : full.string());
    if (!why.empty()) text += " (" + why + ")";
    platform::ShowMessageBox(text, resources::LoadString(resources::IDS_ADDRESS_BOOK_CAPTION),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

std::string Reason(int error) { return error != 0 ? std::strerror(error) : std::string(); }

}  // namespace

CCallLogFile::~CCallLogFile() { Close(); }

bool CCallLogFile::Open(const std::string& path) {
    Close();
    m_path = path;
    m_count = 0;
    // Twice at most: a log that another process creates between the two looks is opened then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        platform::RegularFile file = platform::RegularFile::Open(path, O_RDWR);
        bool readOnly = false;
        if (!file && file.Fault() == platform::ReadFault::Unreadable) {
            // Present but not writable: listed, never changed.
            file = platform::RegularFile::Open(path, O_RDONLY);
            readOnly = true;
        }
        if (file.Fault() == platform::ReadFault::NotRegular) {
            ShowCreateFailure(path, "not a regular file");
            return false;
        }
        if (file) {
            m_file = ::fdopen(file.Descriptor(), readOnly ? "rb" : "r+b");
            if (m_file == nullptr) return false;
            file.Release();
            m_readOnly = readOnly;
            break;
        }
        if (file.Fault() != platform::ReadFault::Missing) return false;
        bool existed = false;
        if (CreateNew(path, &existed)) return true;
        if (!existed) return false;
        // A link at the path whose target is missing is neither opened nor followed.
        if (attempt == 1) ShowCreateFailure(path, Reason(EEXIST));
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
    bool existed = false;
    return CreateNew(path, &existed);
}

bool CCallLogFile::CreateNew(const std::string& path, bool* existed) {
    // O_EXCL: a file made meanwhile by the host is never cut, and no link is followed.
    platform::RegularFile file = platform::RegularFile::Open(path, O_RDWR | O_CREAT | O_EXCL,
                                                             0666 & ~platform::CreationMask());
    *existed = !file && file.Error() == EEXIST;
    if (*existed) return false;
    Close();
    m_path = path;
    m_count = 0;
    int error = file.Error();
    if (file) {
        m_file = ::fdopen(file.Descriptor(), "w+b");
        if (m_file != nullptr) {
            file.Release();
            if (WriteHeader(m_file, 0)) return true;
        }
        error = errno;
        Close();
    }
    ShowCreateFailure(path, Reason(error));
    return false;
}

bool CCallLogFile::Close() {
    if (m_file == nullptr) return false;
    std::fclose(m_file);
    m_file = nullptr;
    m_readOnly = false;
    m_lockDepth = 0;
    return true;
}

bool CCallLogFile::Lock() {
    if (m_file == nullptr) return false;
    if (m_lockDepth == 0) {
        while (::flock(::fileno(m_file), LOCK_EX) != 0) {
            if (errno != EINTR) return false;
        }
    }
    ++m_lockDepth;
    return true;
}

void CCallLogFile::Unlock() {
    if (m_file != nullptr && m_lockDepth > 0 && --m_lockDepth == 0)
        ::flock(::fileno(m_file), LOCK_UN);
}

CCallLogFile::ExclusiveLock::ExclusiveLock(CCallLogFile& log) : m_log(log), m_held(log.Lock()) {}

CCallLogFile::ExclusiveLock::~ExclusiveLock() {
    if (m_held) m_log.Unlock();
}

std::optional<CCallLogFile::Shape> CCallLogFile::GetShape() const {
    if (m_file == nullptr) return std::nullopt;
    struct stat status {};
    if (std::fflush(m_file) != 0 || ::fstat(::fileno(m_file), &status) != 0) return std::nullopt;
    Shape shape;
    shape.size = static_cast<std::uint64_t>(status.st_size);
    unsigned char header[kHeaderSize];
    if (shape.HasHeader()) {
        ssize_t got = -1;
        do {
            got = ::pread(::fileno(m_file), header, kHeaderSize, 0);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(kHeaderSize)) return std::nullopt;
        shape.count = static_cast<std::int32_t>(ReadLittleEndian(header, 4));
        shape.records = (shape.size - kHeaderSize) / kRecordSize;
        shape.cutBytes = (shape.size - kHeaderSize) % kRecordSize;
    }
    return shape;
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
    const ExclusiveLock lock(*this);
    if (!lock.Held()) return false;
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
    return WriteAt(m_file, position, record, kRecordSize);
}

bool CCallLogFile::DeleteAll() {
    if (m_file == nullptr && (m_path.empty() || !Open(m_path))) return false;
    if (m_readOnly) return false;
    const ExclusiveLock lock(*this);
    if (!lock.Held() || std::fflush(m_file) != 0) return false;
    int cut = -1;
    do {
        cut = ::ftruncate(::fileno(m_file), static_cast<off_t>(kHeaderSize));
    } while (cut != 0 && errno == EINTR);
    if (cut != 0 || !WriteHeader(m_file, 0)) return false;
    m_count = 0;
    return true;
}

std::optional<std::int32_t> CCallLogFile::Append(const CallLogRecord& record) {
    if (m_file == nullptr || m_readOnly) return std::nullopt;
    const ExclusiveLock lock(*this);
    if (!lock.Held()) return std::nullopt;
    const std::optional<Shape> shape = GetShape();
    if (!shape || !shape->HasHeader() || shape->count < 0 ||
        shape->count == std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    // Another process may have appended since Open, or left ids above the count: the new id
    // is above both, so it never repeats one present.
    std::int32_t highest = shape->count;
    ScanRecords(m_file, [&](const unsigned char* bytes, long) {
        highest = std::max(highest, IdOf(bytes));
        return false;
    });
    if (highest == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    const std::int32_t id = highest + 1;
    unsigned char bytes[kRecordSize];
    Encode(record, id, bytes);
    // A record cut short by an earlier writer is overwritten: only whole records count.
    const auto position = static_cast<long>(kHeaderSize + shape->records * kRecordSize);
    // The host appends after a call it placed: the record is on disk when Append returns.
    if (!WriteAt(m_file, position, bytes, kRecordSize) || !WriteHeader(m_file, id) ||
        ::fsync(::fileno(m_file)) != 0)
        return std::nullopt;
    m_count = id;
    return id;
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
    // Answers true to stop.
    const auto take = [&](const unsigned char* bytes) {
        const std::int32_t id = IdOf(bytes);
        if (id < 1 || id > m_count) return false;
        if (id <= last) {
            ascending = false;
            return true;
        }
        last = id;
        if (IsDeleted(bytes)) return false;
        DecodeListedInto(bytes, record);
        visit(record);
        return false;
    };
    // Mapped, a listing reads only what it shows; a file that cannot be mapped is read.
    const MappedCallLog mapped(::fileno(m_file));
    if (!mapped.IsMapped()) {
        ScanRecords(m_file, [&](const unsigned char* bytes, long) { return take(bytes); });
        return ascending;
    }
    std::vector<unsigned char> block(kRecordSize * kRecordsPerRead, 0);
    for (std::size_t first = 0; first < mapped.Records(); first += kRecordsPerRead) {
        const std::size_t count = std::min(kRecordsPerRead, mapped.Records() - first);
        // A file cut short meanwhile ends the list where it was cut.
        if (!mapped.CopyListed(first, count, block.data())) break;
        for (std::size_t i = 0; i < count; ++i) {
            if (take(block.data() + i * kRecordSize)) return ascending;
        }
    }
    return ascending;
}
