#pragma once

class CAddresses;

// For a run of many small commits (a drop of many files): while the object lives, each commit
// is still its own transaction, whole or absent after a crash, but the flushes to disk are
// grouped, so that a commit reaches the disk at most 100 ms after it returned instead of before.
// The log is append-only, so a loss of power can take only the newest commits, never one before
// a later one. The rest is flushed when the object goes; every commit after that flushes again.
class CFlushWindow {
  public:
    explicit CFlushWindow(CAddresses& addresses);
    ~CFlushWindow();
    CFlushWindow(const CFlushWindow&) = delete;
    CFlushWindow& operator=(const CFlushWindow&) = delete;

  private:
    CAddresses& m_addresses;
};
