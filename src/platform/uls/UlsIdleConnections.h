#pragma once

#include "platform/uls/UlsClock.h"
#include "platform/uls/UlsConnectionSettings.h"
#include "platform/uls/UlsLimits.h"
#include "platform/uls/UlsLink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::uls {

// Connections of closed handles, kept a while for the next handle to the same server with the
// same settings, so that the search page, which opens a new handle for every search, goes on
// with one page where its last search on that server ended. Worker thread only.
class UlsIdleConnections {
  public:
    // At most limits.idleConnections, each for limits.keepIdle after its close.
    explicit UlsIdleConnections(const UlsLimits& limits) : m_limits(limits) {}

    // Keeps the connection from `now` on; the oldest goes when the cache is full.
    void Put(std::unique_ptr<UlsLink> link, UlsClock::time_point now);
    // A kept connection for the settings that is still open: the one whose continuation leads
    // to the batch of `filter` when there is one, else the newest; nothing when none is kept.
    std::unique_ptr<UlsLink> Take(const UlsConnectionSettings& settings, const std::string& filter,
                                  std::uint64_t batch);
    // Closes the oldest; false when none is kept.
    bool CloseOldest();
    void Clear() { m_kept.clear(); }
    std::size_t Size() const { return m_kept.size(); }
    bool Empty() const { return m_kept.empty(); }
    // Closes what was kept too long, and brings `wake` forward to when the next one is due.
    void Expire(UlsClock::time_point now, UlsClock::time_point& wake);

  private:
    struct Kept {
        std::unique_ptr<UlsLink> link;
        UlsClock::time_point since;
    };
    const UlsLimits& m_limits;
    std::vector<Kept> m_kept;  // oldest first
};

}  // namespace platform::uls
