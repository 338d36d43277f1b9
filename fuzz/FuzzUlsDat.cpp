#include "ScratchFolder.h"
#include "directory/CUlsServerList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

// A uls.dat of any bytes: every record read keeps its name within 255 bytes, no name is
// listed twice, and the list takes one more server after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    const auto path =
        folder.Write("uls.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!CUlsServerList::LoadServers(path.string())) std::abort();
    std::set<std::string> names;
    const std::uint16_t count = CUlsServerList::GetServerCount();
    for (std::uint16_t i = 0; i < count; ++i) {
        const UlsServerEntry* entry = CUlsServerList::GetServer(i);
        if (entry == nullptr) std::abort();
        const std::string name(entry->Name());
        if (name.size() > 255 || !names.insert(name).second) std::abort();
        (void)entry->IsFour11();
    }
    if (CUlsServerList::GetServer(count) != nullptr) std::abort();
    CUlsServerList::AddServer("fuzz.example", 389, 0, 0);
    CUlsServerList::FreeServers();
    return 0;
}
