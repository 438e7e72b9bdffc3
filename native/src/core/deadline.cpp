/*
 * Builds deadlines on both clocks with saturating arithmetic and tests them: a deadline has come,
 * and its time left shrinks to 0, by whichever clock reaches it first.
 */
#include "core/deadline.h"

#include <algorithm>

namespace wempo {

namespace {

using Minutes = std::chrono::duration<std::uint64_t, std::ratio<60>>;

template <class TimePoint>
TimePoint minutes_after(TimePoint now, std::uint64_t minutes) {
    // Measured from the epoch when now lies before it, so it cannot overflow.
    const auto room =
        std::chrono::duration_cast<Minutes>(TimePoint::max() - std::max(now, TimePoint{})).count();
    // A span longer than the clock has left puts the end at its last moment.
    if (minutes >= room) return TimePoint::max();
    return now + std::chrono::duration_cast<typename TimePoint::duration>(Minutes(minutes));
}

template <class TimePoint>
std::uint64_t whole_seconds_until(TimePoint end, TimePoint now) {
    using Duration = typename TimePoint::duration;
    if (end <= now) return 0;
    // Apart by more than the duration holds: only across the epoch, from a clock before it.
    Duration apart = Duration::max();
    // Before the epoch, end - now can exceed the duration's range; this compares without
    // subtracting, and a gap that large counts as the maximum.
    if (now >= TimePoint{} || end.time_since_epoch() <= Duration::max() + now.time_since_epoch())
        apart = end - now;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(apart).count());
}

}  // namespace

Deadline deadline_in_minutes(Clock& clock, std::uint64_t minutes) {
    return Deadline{minutes_after(clock.monotonic_now(), minutes),
                    minutes_after(clock.unix_time_now(), minutes)};
}

bool has_come(const Deadline& deadline, MonoTime steady_now, WallTime wall_now) {
    return steady_now >= deadline.steady || wall_now >= deadline.wall;
}

bool has_come(const Deadline& deadline, Clock& clock) {
    return has_come(deadline, clock.monotonic_now(), clock.unix_time_now());
}

// Each clock gives 0 once it reaches the end, so the minimum is 0 exactly when has_come is true.
std::uint64_t whole_seconds_left(const Deadline& deadline, Clock& clock) {
    return std::min(whole_seconds_until(deadline.steady, clock.monotonic_now()),
                    whole_seconds_until(deadline.wall, clock.unix_time_now()));
}

}  // namespace wempo
