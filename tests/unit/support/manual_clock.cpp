/*
 * Keeps monotonic and wall time as two fields under one mutex and moves them only through
 * sleep_for, advance and set_wall.
 */
#include "manual_clock.h"

namespace wempo {

// Virtual time starts well away from zero so that "earlier than start"
// arithmetic never underflows, and on a fixed date for repeatable walls.
ManualClock::ManualClock()
    : mono_(MonoTime{} + std::chrono::hours(24 * 365)),
      wall_(WallTime{} + std::chrono::seconds(1'780'000'000)) {}

MonoTime ManualClock::monotonic_now() {
    std::lock_guard<std::mutex> g(mutex_);
    return mono_;
}

WallTime ManualClock::unix_time_now() {
    std::lock_guard<std::mutex> g(mutex_);
    return wall_;
}

// Both clocks step together. The hook is copied under the lock but called after the lock is
// released, so the hook can read or advance the clock itself without deadlocking.
void ManualClock::sleep_for(Millis duration) {
    std::function<void(MonoTime)> hook;
    MonoTime now;
    {
        std::lock_guard<std::mutex> g(mutex_);
        mono_ += duration;
        wall_ += duration;
        ++sleeps_;
        hook = on_sleep_;
        now = mono_;
    }
    if (hook) hook(now);
}

// Moves time the same way as sleep_for, but does not count a sleep and does not call the hook.
void ManualClock::advance(Millis duration) {
    std::lock_guard<std::mutex> g(mutex_);
    mono_ += duration;
    wall_ += duration;
}

Deadline ManualClock::deadline_in(std::chrono::nanoseconds length) {
    std::lock_guard<std::mutex> g(mutex_);
    return Deadline{mono_ + length, wall_ + std::chrono::duration_cast<WallTime::duration>(length)};
}

// Moves only wall time; monotonic time stays where it was.
void ManualClock::set_wall(WallTime t) {
    std::lock_guard<std::mutex> g(mutex_);
    wall_ = t;
}

void ManualClock::set_on_sleep(std::function<void(MonoTime)> hook) {
    std::lock_guard<std::mutex> g(mutex_);
    on_sleep_ = std::move(hook);
}

std::uint64_t ManualClock::sleep_count() {
    std::lock_guard<std::mutex> g(mutex_);
    return sleeps_;
}

}  // namespace wempo
