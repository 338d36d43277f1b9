#pragma once

#include <atomic>

namespace automation {

// Counts a module's live objects and server locks, for DllCanUnloadNow.
class ModuleLock {
  public:
    void ObjectCreated() { ++m_objects; }
    void ObjectDestroyed() { --m_objects; }
    void Lock() { ++m_locks; }
    void Unlock() { --m_locks; }
    bool CanUnload() const { return m_objects == 0 && m_locks == 0; }

  private:
    std::atomic<long> m_objects{0};
    std::atomic<long> m_locks{0};
};

}  // namespace automation
