#pragma once

#include "directory/UlsServerEntry.h"

#include <cstdint>
#include <functional>
#include <string>

// The host that stands for a server record whose name is empty: the directory service the
// address book is shipped for.
inline constexpr const char* DefaultUlsHost = "uls.talvex.example";

// The one process-wide list of ULS servers read from "uls.dat": a sequence of 264-byte
// little-endian records (name, port, two reserved numbers), no header. The list keeps file
// order and drops a record whose name is already listed. Used on the user-interface thread
// only.
class CUlsServerList {
  public:
    CUlsServerList() = delete;

    // Replaces the list by the records of the file; false (and an empty list) when the file
    // cannot be opened. A short piece at the end is ignored, and so is every record after the
    // 65,535th, since the count is 16-bit. A name field without a zero byte is read as its 256
    // bytes, never beyond, and kept as its first 255.
    static bool LoadServers(const std::string& path);

    // Appends an entry; false, changing nothing, when an entry of the same name (byte for
    // byte) is listed or the list is full. A name longer than 255 bytes is cut to fit.
    static bool AddServer(const char* name, std::uint16_t port, std::uint16_t reserved16,
                          std::uint32_t reserved32);

    // 0 when there is no list.
    static std::uint16_t GetServerCount();
    // The entry at `index`, owned by the list; nullptr when there is none.
    static const UlsServerEntry* GetServer(std::uint16_t index);
    // Calls `visit` for each listed server the pages search, in list order: every one but the
    // Four11 directory's. `visit` must not change the list.
    static void ForEachSearchableServer(const std::function<void(const UlsServerEntry&)>& visit);

    static void RemoveAllServers();  // keeps the now empty list
    static void FreeServers();       // no list until the next load or add
};
