#pragma once

#include <cassert>
#include <thread>

namespace platform {

// Remembers the thread that made an object. Objects that are not safe to share (the store,
// the automation objects, the toolkit's) keep one and check each entry point: a debug build
// stops on a call from another thread; a release build checks nothing.
class OwnerThread {
  public:
    bool IsCurrent() const { return std::this_thread::get_id() == m_owner; }
    void Check() const { assert(IsCurrent() && "called from a thread that does not own it"); }

  private:
    std::thread::id m_owner = std::this_thread::get_id();
};

}  // namespace platform
