#pragma once
// Starting reminders, and the scheduler thread's wait for that start: while
// reminders are stopped there is nothing to pass over, so the thread sleeps
// until a start wakes it instead of waking once a second.
#include "core/state.h"

namespace wempo {

// Sets `active`, then `restart_timers` (the scheduler must see both
// together), then wakes a scheduler that waits for a start.
void mark_reminders_started(TivoloState& state);

// Returns once `active` reads true.
void wait_until_started(TivoloState& state);

// Whether a thread is inside wait_until_started now.
bool waiting_for_start();

}  // namespace wempo
