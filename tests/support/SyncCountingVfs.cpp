/*
 * Wraps the system's SQLite file layer to count flushes per file name. The constructor saves the
 * default VFS in g_system, copies it and registers the copy as the new default; SQLite then calls
 * Open, which sets up a CountingFile around the system's own file. Sync adds to g_syncs before
 * passing the call on, and Syncs sums those counts. The state is global, so one SyncCountingVfs
 * may exist at a time, and its connections must be closed before it goes.
 */
#include "support/SyncCountingVfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <mutex>

namespace testing_support {
namespace {

std::mutex g_mutex;
std::map<std::string, int> g_syncs;
sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_counting{};

// SQLite sees just the base, so it must stay first for the casts from sqlite3_file to hold.
struct CountingFile {
    sqlite3_file base;
    std::string* name;
    sqlite3_file* real;  // follows this struct in the same block
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<CountingFile*>(file)->real; }

int Close(sqlite3_file* file) {
    auto* counting = reinterpret_cast<CountingFile*>(file);
    const int result =
        counting->real->pMethods ? counting->real->pMethods->xClose(counting->real) : SQLITE_OK;
    // SQLite owns the block with both file structs; the name is the one part allocated by Open.
    delete counting->name;
    return result;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // Counted before the flush, so a failing one counts too; the lock is released before the
        // slow call.
        ++g_syncs[*reinterpret_cast<CountingFile*>(f)->name];
    }
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// Version 3 announces the shared-memory and Fetch methods, so the system's file must have them as
// well.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* counting = reinterpret_cast<CountingFile*>(file);
    // SQLite calls xClose even after a failed open when pMethods is set, so it stays null until
    // the name exists.
    counting->base.pMethods = nullptr;
    counting->real = reinterpret_cast<sqlite3_file*>(counting + 1);
    const int result = g_system->xOpen(g_system, name, counting->real, flags, outFlags);
    if (result != SQLITE_OK) return result;
    // SQLite passes a null name for a temporary file.
    counting->name = new std::string(name ? name : "");
    counting->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// Sums over files: "-wal" matches a.mdb-wal but not a.mdb.
int SyncsEndingIn(const std::string& suffix) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    int count = 0;
    for (const auto& [name, syncs] : g_syncs) {
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            count += syncs;
    }
    return count;
}

}  // namespace

SyncCountingVfs::SyncCountingVfs() {
    // Must come before the registration, or Open would find itself as the system's VFS and
    // recurse.
    g_system = sqlite3_vfs_find(nullptr);
    g_counting = *g_system;
    g_counting.zName = "sync-counting";
    // SQLite allocates szOsFile bytes per open file; with 8-byte pointers the wrapper takes the
    // first 24 and the system's file follows.
    g_counting.szOsFile = static_cast<int>(sizeof(CountingFile)) + g_system->szOsFile;
    g_counting.xOpen = Open;
    g_syncs.clear();
    EXPECT_EQ(sqlite3_vfs_register(&g_counting, 1), SQLITE_OK);
}

SyncCountingVfs::~SyncCountingVfs() { sqlite3_vfs_unregister(&g_counting); }

int SyncCountingVfs::Syncs(const std::string& suffix) const { return SyncsEndingIn(suffix); }

}  // namespace testing_support
