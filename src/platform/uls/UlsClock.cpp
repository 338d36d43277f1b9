/*
 * Gives the steady clock plus an offset, or a stopped value while frozen, with one mutex guarding
 * all of that state. Freezing takes over the shifted time and thawing turns the stopped time back
 * into an offset, so neither makes the time jump.
 */
#include "platform/uls/UlsClock.h"

#include <mutex>
#include <utility>

namespace platform::uls {
namespace {

struct FrozenTime {
    std::mutex mutex;
    bool frozen = false;
    UlsClock::time_point now;
    // Added to the steady clock once thawed, so the time never runs backwards.
    UlsClock::duration offset{};
    std::function<void()> listener;
};

FrozenTime& State() {
    static auto* state = new FrozenTime();  // never destroyed: the worker may outlive main()
    return *state;
}

}  // namespace

UlsClock::time_point UlsClock::Now() {
    FrozenTime& state = State();
    std::lock_guard lock(state.mutex);
    return state.frozen ? state.now : Clock::now() + state.offset;
}

void UlsClock::Freeze() {
    FrozenTime& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.frozen) state.now = Clock::now() + state.offset;
    state.frozen = true;
}

void UlsClock::Advance(duration step) {
    FrozenTime& state = State();
    std::function<void()> listener;
    {
        std::lock_guard lock(state.mutex);
        if (state.frozen) {
            state.now += step;
        } else {
            state.offset += step;
        }
        // Copied under the lock but called after it: a listener that asks Now() would otherwise
        // lock the same mutex twice.
        listener = state.listener;
    }
    if (listener) listener();
}

void UlsClock::Thaw() {
    FrozenTime& state = State();
    std::lock_guard lock(state.mutex);
    // Frozen at 100 s, advanced by 30 s and thawed when the steady clock reads 105 s, the offset
    // becomes 25 s and Now() goes on from 130 s.
    if (state.frozen) state.offset = state.now - Clock::now();
    state.frozen = false;
}

void UlsClock::SetAdvanceListener(std::function<void()> listener) {
    FrozenTime& state = State();
    std::lock_guard lock(state.mutex);
    state.listener = std::move(listener);
}

}  // namespace platform::uls
