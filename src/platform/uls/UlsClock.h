#pragma once

#include <chrono>
#include <functional>

namespace platform::uls {

// The time the ULS worker goes by: the steady clock, which a test may stop and move on by hand
// so that deadlines, back-off and the idle connections' expiry are tested without waiting.
class UlsClock {
  public:
    using Clock = std::chrono::steady_clock;
    using time_point = Clock::time_point;
    using duration = Clock::duration;

    static time_point Now();

    // Tests: from Freeze() on, Now() moves only by Advance(); after Thaw() it runs on again
    // from where it stood.
    static void Freeze();
    static void Advance(duration step);
    static void Thaw();
    // Called after each Advance(), so a waiting worker looks at the new time.
    static void SetAdvanceListener(std::function<void()> listener);
};

}  // namespace platform::uls
