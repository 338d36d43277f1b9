/*
 * Registers a copy of SQLite's "unix" file system that refuses writes, truncation and deletion,
 * and opens files for reading only. Open picks one of two method tables for a file: kMethods
 * passes reads, sizes and locks on to the system's file, and kAbsentMethods plays an empty file
 * for a write-ahead log that is not there. The methods get from the engine's file pointer back to
 * the system's file through Real. Open depends on g_system, which ReadOnlyBookVfs fills before it
 * registers the copy.
 */
#include "store/ReadOnlyBookVfs.h"

#include <sqlite3.h>

#include <cstring>

namespace {

constexpr const char* kName = "velmora-read-only-book";

// Both are filled once, in ReadOnlyBookVfs. SQLite keeps the pointer to a registered file system,
// so g_vfs has to outlive every connection.
sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_vfs{};

struct File {
    // Has to stay the first member: SQLite hands out the address of this base, and the methods
    // cast it back to File.
    sqlite3_file base;
    // A log that does not exist reads as empty; nothing is opened for it.
    bool absent;
    sqlite3_file* real;  // follows this struct in the same block
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int Truncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
// Nothing is ever written through this file system, so there is nothing to flush and success is
// the true answer.
int Sync(sqlite3_file*, int) { return SQLITE_OK; }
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
// The engine takes this answer as shared memory it may not trust, and then reads the log
// itself into memory of its own for each read transaction.
int ShmMap(sqlite3_file*, int, int, int, void volatile** out) {
    *out = nullptr;
    return SQLITE_READONLY_CANTINIT;
}
// The log's index is private to the connection, so there is no shared memory for others to lock
// and each request succeeds.
int ShmLock(sqlite3_file*, int, int, int) { return SQLITE_OK; }
void ShmBarrier(sqlite3_file*) { __sync_synchronize(); }
int ShmUnmap(sqlite3_file*, int) { return SQLITE_OK; }
// A null page with SQLITE_OK means "not mapped"; SQLite then reads the page through Read.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 tells SQLite that the shared-memory methods and the two fetch methods are filled in.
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

int AbsentClose(sqlite3_file*) { return SQLITE_OK; }
int AbsentRead(sqlite3_file*, void* buffer, int amount, sqlite3_int64) {
    // SQLite requires the unread part of a short read to be zeroed. Asked for 32 bytes, this gives
    // 32 zeros and the short-read code, which is not taken as a disk failure.
    std::memset(buffer, 0, static_cast<std::size_t>(amount));
    return SQLITE_IOERR_SHORT_READ;
}
int AbsentFileSize(sqlite3_file*, sqlite3_int64* size) {
    *size = 0;
    return SQLITE_OK;
}
int AbsentLock(sqlite3_file*, int) { return SQLITE_OK; }
int AbsentCheckReservedLock(sqlite3_file*, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int AbsentFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int AbsentSectorSize(sqlite3_file*) { return 4096; }
int AbsentDeviceCharacteristics(sqlite3_file*) { return 0; }

// Version 1 ends the table before the shared-memory and fetch methods, so their null entries are
// not called.
const sqlite3_io_methods kAbsentMethods = {
    1,
    AbsentClose,
    AbsentRead,
    Write,
    Truncate,
    Sync,
    AbsentFileSize,
    AbsentLock,
    AbsentLock,
    AbsentCheckReservedLock,
    AbsentFileControl,
    AbsentSectorSize,
    AbsentDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<File*>(file);
    // SQLite closes a file after a failed open only when its methods are set. They stay null until
    // the open has succeeded, so Close never reaches a system file that did not open.
    ours->base.pMethods = nullptr;
    ours->absent = false;
    // The first byte behind this struct; szOsFile in ReadOnlyBookVfs reserves the room for it.
    ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
    // Nothing is ever created or opened for writing.
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE)) |
            SQLITE_OPEN_READONLY;
    if ((flags & SQLITE_OPEN_WAL) != 0) {
        int exists = 0;
        // Only a log known to be missing is played as empty. When the check itself fails, the real
        // open below decides and reports the error.
        if (g_system->xAccess(g_system, name, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK &&
            exists == 0) {
            ours->absent = true;
            ours->base.pMethods = &kAbsentMethods;
            if (outFlags != nullptr) *outFlags = flags;
            return SQLITE_OK;
        }
    }
    const int result = g_system->xOpen(g_system, name, ours->real, flags, outFlags);
    if (result != SQLITE_OK) return result;
    ours->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char*, int) { return SQLITE_READONLY; }

}  // namespace

const char* ReadOnlyBookVfs() {
    // Runs once, even with several threads calling, and its outcome is kept: after a failed
    // registration each later call answers null too. What is not replaced here, such as path
    // handling, stays the system's own. The 0 keeps this from becoming the default, so connections
    // must ask for it by name.
    static const bool registered = [] {
        g_system = sqlite3_vfs_find("unix");
        g_vfs = *g_system;
        g_vfs.zName = kName;
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_system->szOsFile;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.pNext = nullptr;
        return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    }();
    return registered ? kName : nullptr;
}
