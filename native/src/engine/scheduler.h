#pragma once
// The reminder clock: one pass a second on the scheduler thread.
//
// The scheduler shares the program's state. It uses every cell but
// settings_path and snooze_duration: the work hours hold it when the settings
// page reports so (outside_active) and when the stored rule says so itself.
#include <memory>

#include "core/shell.h"
#include "core/state.h"

namespace wempo {

// Never returns.
[[noreturn]] void run_reminder_scheduler(Shell& shell, std::shared_ptr<TivoloState> state);

// Body of the scheduler thread that the setup hook starts.
[[noreturn]] void scheduler_thread_body(Shell& shell, std::shared_ptr<TivoloState> state);

}  // namespace wempo
