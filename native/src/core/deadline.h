#pragma once
// The end of a do-not-disturb period or a snooze, kept on both clocks.
//
// The steady clock stands still while the machine sleeps, so a period that a
// sleep ran past ends by the wall clock, at the time it promised. A wall clock
// stepped back does not stretch it either: the steady clock still ends it
// when its length has run. So it has come as soon as either clock gets there.
#include <chrono>
#include <cstdint>

#include "core/clock.h"

namespace wempo {

struct Deadline {
    MonoTime steady;
    WallTime wall;

    bool operator==(const Deadline&) const = default;
};

// `minutes` from now on both clocks. On a clock that cannot hold that end it
// lies at the clock's last moment, so the period lasts as long as the clock goes.
Deadline deadline_in_minutes(Clock& clock, std::uint64_t minutes);

bool has_come(const Deadline& deadline, MonoTime steady_now, WallTime wall_now);
bool has_come(const Deadline& deadline, Clock& clock);

// What is left by the clock that ends it first, in whole seconds (the fraction
// dropped); 0 once it has come.
std::uint64_t whole_seconds_left(const Deadline& deadline, Clock& clock);

}  // namespace wempo
