/*
 * Keeps the process's one list of ULS servers and fills it from a file of fixed-size records. The
 * list is either absent or present, perhaps empty: loading or adding creates it and FreeServers
 * takes it away. Loading decodes each record and passes it through AddServer, so the rules on name
 * length, duplicates and capacity sit in one place. The entries stand in a vector, which gives
 * order and index, beside a set of their names; the two grow and are dropped together.
 */
#include "directory/CUlsServerList.h"

#include "platform/files/RegularFile.h"
#include "platform/text/Utf8.h"

#include <fcntl.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

// 256 bytes of name, two 16-bit numbers and one 32-bit number: 256 + 2 + 2 + 4 = 264.
constexpr std::size_t kRecordSize = 264;
constexpr std::size_t kNameSize = 256;
// The largest value a std::uint16_t holds, so the cast in GetServerCount loses nothing.
constexpr std::size_t kMaxEntries = 65535;

struct ServerList {
    std::vector<UlsServerEntry> entries;
    std::unordered_set<std::string> names;  // finds a listed name without a walk of them all
};

std::optional<ServerList>& List() {
    static std::optional<ServerList> list;
    return list;
}

std::uint16_t ReadU16(const unsigned char* bytes) {
    // The low byte comes first: the bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t ReadU32(const unsigned char* bytes) {
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool CUlsServerList::LoadServers(const std::string& path) {
    // The old list goes before the file is opened, so a failed load leaves an empty list and not
    // the previous servers.
    List().emplace();
    // A FIFO or device in the file's place is never read: it counts as no servers.
    platform::RegularFile regular = platform::RegularFile::Open(path, O_RDONLY);
    if (regular.Fault() == platform::ReadFault::NotRegular) {
        std::fprintf(stderr, "velmora: %s: not a regular file; no ULS servers are listed\n",
                     path.c_str());
    }
    if (!regular) return false;
    const std::unique_ptr<std::FILE, FileCloser> file(::fdopen(regular.Descriptor(), "rb"));
    if (!file) return false;
    // The FILE now closes the descriptor, so `regular` must give it up or both would own it.
    regular.Release();
    unsigned char record[kRecordSize];
    // The limit counts records read, not entries kept, so duplicates use it up too.
    for (std::size_t read = 0; read < kMaxEntries; ++read) {
        if (std::fread(record, 1, kRecordSize, file.get()) != kRecordSize) break;
        const char* field = reinterpret_cast<const char*>(record);
        const std::string name =
            record[0] == 0 ? std::string(DefaultUlsHost)
                           : platform::text::FromLegacy8Bit({field, strnlen(field, kNameSize)});
        // The answer is ignored on purpose of the format: a duplicate is skipped and reading goes
        // on.
        AddServer(name.c_str(), ReadU16(record + 256), ReadU16(record + 258),
                  ReadU32(record + 260));
    }
    return true;
}

bool CUlsServerList::AddServer(const char* name, std::uint16_t port, std::uint16_t reserved16,
                               std::uint32_t reserved32) {
    auto& list = List();
    if (!list) list.emplace();
    // Cut to 255 bytes without splitting a character, so every name stays zero-terminated.
    const std::string_view kept = platform::text::LeftBytes(name ? name : "", kNameSize - 1);
    // The size is tested first, so a full list never gains a name without an entry. The emplace
    // both looks the name up and records it.
    if (list->entries.size() >= kMaxEntries || !list->names.emplace(kept).second) return false;
    // The entry starts zeroed and at most 255 bytes are copied, which leaves the terminator that
    // copy() does not write.
    UlsServerEntry entry{};
    kept.copy(entry.ServerName, kept.size());
    entry.Port = port;
    entry.Reserved16 = reserved16;
    entry.Reserved32 = reserved32;
    list->entries.push_back(entry);
    return true;
}

std::uint16_t CUlsServerList::GetServerCount() {
    const auto& list = List();
    return list ? static_cast<std::uint16_t>(list->entries.size()) : 0;
}

const UlsServerEntry* CUlsServerList::GetServer(std::uint16_t index) {
    const auto& list = List();
    if (!list || index >= list->entries.size()) return nullptr;
    // Points into the vector, so it must not be kept across an add, a load or a removal.
    return &list->entries[index];
}

void CUlsServerList::ForEachSearchableServer(
    const std::function<void(const UlsServerEntry&)>& visit) {
    const auto& list = List();
    if (!list) return;
    for (const UlsServerEntry& entry : list->entries) {
        if (!entry.IsFour11()) visit(entry);
    }
}

void CUlsServerList::RemoveAllServers() {
    if (List()) List().emplace();
}

void CUlsServerList::FreeServers() { List().reset(); }
