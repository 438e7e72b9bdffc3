#pragma once
// The work hours as the settings page rules them (a start, an exclusive end,
// a window over midnight when the start is later, and the flag of the day the
// moment falls on), asked by the native side itself, so that a wake or a clock
// step outside the hours holds reminders at once rather than when the page
// next reports.
#include "core/clock.h"
#include "core/state.h"

namespace wempo {

// Whether `t` lies outside the hours of `schedule`. False while the rule is
// off, and for a rule the page would not take as it stands (a time that is
// not a clock time, a list of days that is not seven long): the page's own
// report decides then.
bool outside_work_hours(const Schedule& schedule, WallTime t);

// What holds reminders for the work hours: the page's last report, or the
// stored rule at `t`.
bool held_by_work_hours(TivoloState& state, WallTime t);

}  // namespace wempo
