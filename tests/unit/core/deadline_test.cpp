// The end of a silence or a snooze on both clocks: a sleep stops the steady
// clock while the wall clock goes on; a step moves the wall clock alone.
#include "core/deadline.h"

#include <gtest/gtest.h>

#include <limits>

#include "manual_clock.h"

namespace wempo {
namespace {

using namespace std::chrono_literals;

TEST(Deadline, ComesByTheFirstClockToReachIt) {
    struct Case {
        const char* what;
        std::chrono::seconds wall_moves;  // on top of the steady second below
        std::uint64_t left;               // whole seconds left of 30 minutes
    };
    const Case cases[] = {
        {"one second on both clocks", 0s, 1799},
        {"a sleep of 10 hours", 10h, 0},
        {"a sleep of 20 minutes", 20min, 599},
        {"a sleep to its very end", 1799s, 0},
        {"the wall clock stepped an hour back: the steady clock ends it", -1h, 1799},
        {"the wall clock stepped an hour on", 1h, 0},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        const Deadline end = deadline_in_minutes(clock, 30);
        clock.set_wall(clock.unix_time_now() + c.wall_moves);
        clock.advance(1s);
        EXPECT_EQ(whole_seconds_left(end, clock), c.left) << c.what;
        EXPECT_EQ(has_come(end, clock), c.left == 0) << c.what;
    }
}

TEST(Deadline, APeriodBeyondEitherClockLastsAsLongAsThatClock) {
    ManualClock clock;
    const Deadline end = deadline_in_minutes(clock, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(end, (Deadline{MonoTime::max(), WallTime::max()}));
    EXPECT_FALSE(has_come(end, clock));
    // A wall clock before the epoch neither overflows the end nor what is left.
    clock.set_wall(WallTime{} - std::chrono::hours(24 * 365 * 100));
    const Deadline from_before = deadline_in_minutes(clock, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(from_before.wall, WallTime::max());
    EXPECT_GT(whole_seconds_left(end, clock), 0u);
    EXPECT_EQ(whole_seconds_left(deadline_in_minutes(clock, 1), clock), 60u);
}

}  // namespace
}  // namespace wempo
