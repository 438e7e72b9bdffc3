#pragma once
// The pause tests' own connection to the X server. One connection for the
// process, made at the first question by a thread of its own, which then
// keeps the answers as the X server's events tell them: idle time from an
// alarm on the IDLETIME counter (core/idle_alarm.h), full screen from the
// changes of the active window (core/fullscreen_watch.h). A question only
// reads what the thread last saw; the first one, and one with another away
// limit, wait for its answer, at most a second. A broken connection is made
// again after a growing wait (core/reconnect_backoff.h); until then nothing
// holds reminders back.
#include <cstdint>
#include <optional>

#include "platform/no_answer.h"

namespace wempo::platform {

// Whole seconds of idle time, with `limit_seconds` as the away limit: 0
// while the last input lies within the limit. None, with `why` set, where the
// X server cannot tell.
std::optional<std::uint64_t> x11_idle_seconds(std::uint64_t limit_seconds, NoAnswer& why);

// Whether the active X11 window counts as full screen (core/fullscreen_rules.h);
// none, with `why` set, where the X server cannot be reached.
std::optional<bool> x11_fullscreen_in_front(NoAnswer& why);

}  // namespace wempo::platform
