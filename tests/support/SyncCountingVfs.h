#pragma once

#include <string>

namespace testing_support {

// Makes the database engine's default file system one that counts, per kind of file, the
// flushes to disk (fsync) asked of it, for the object's lifetime. Connections opened meanwhile
// use it; everything else is passed on to the system's own.
class SyncCountingVfs {
  public:
    SyncCountingVfs();
    ~SyncCountingVfs();
    SyncCountingVfs(const SyncCountingVfs&) = delete;
    SyncCountingVfs& operator=(const SyncCountingVfs&) = delete;

    // Flushes so far of files whose name ends in `suffix` ("-wal", ".mdb", ...).
    int Syncs(const std::string& suffix) const;
};

}  // namespace testing_support
