/*
 * Converts wall-clock readings to Unix milliseconds and implements RealClock with the standard
 * steady clock, system clock and thread sleep.
 */
#include "core/clock.h"

#include <thread>

namespace wempo {

std::uint64_t unix_millis(WallTime t) {
    auto since = t.time_since_epoch();
    if (since.count() < 0) return 0;
    // Worked example: 1.2345 s after the epoch gives secs = 1 and ms = 234 (the casts truncate),
    // so the result is 1234.
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since - secs);
    return static_cast<std::uint64_t>(secs.count()) * 1000u + static_cast<std::uint64_t>(ms.count());
}

MonoTime RealClock::monotonic_now() { return std::chrono::steady_clock::now(); }
WallTime RealClock::unix_time_now() { return std::chrono::system_clock::now(); }
void RealClock::sleep_for(Millis duration) { std::this_thread::sleep_for(duration); }

}  // namespace wempo
