#pragma once

#include <cstdint>

namespace ui {

// Tells a page's current request from stale ones whose results arrive late: each new request
// takes the next id, and a result is used only while its id is still the current one. Starting
// a new request or cancelling makes every earlier id stale. User-interface thread only; a
// worker carries its id back with its result.
class RequestSequence {
  public:
    std::uint64_t Begin() { return ++m_current; }
    void Cancel() { ++m_current; }
    bool IsCurrent(std::uint64_t id) const { return id != 0 && id == m_current; }

  private:
    std::uint64_t m_current = 0;
};

}  // namespace ui
