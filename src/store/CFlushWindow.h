#pragma once

class CAddresses;

// For a run of many small commits (a drop of many files): while the object lives, each commit
// is still its own transaction, whole or absent after a crash, but the flushes to disk are
// grouped, so that a commit reaches the disk at most 100 ms after it returned instead of before.
// The log is append-only, so a loss of power can take only the newest commits, never one before
// a later one. The rest is flushed when the object goes; every commit after that flushes again.
//
// The window relies on its user: the work between two commits must be short (a commit flushes
// the ones before it once the oldest is 50 ms old), and before anything that may take long
// (reading a large file, a message box, waiting for the user) the user calls Flush.
class CFlushWindow {
  public:
    explicit CFlushWindow(CAddresses& addresses);
    ~CFlushWindow();
    CFlushWindow(const CFlushWindow&) = delete;
    CFlushWindow& operator=(const CFlushWindow&) = delete;

    // Flushes now the commits not yet on disk; nothing when there are none.
    void Flush();

  private:
    CAddresses& m_addresses;
};
