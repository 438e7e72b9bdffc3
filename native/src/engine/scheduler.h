#pragma once
// The reminder clock: one pass a second on the scheduler thread.
#include "core/shell.h"
#include "core/state.h"

namespace wempo {

// The 20 cells the scheduler thread is given: every cell but settings_path,
// snooze_duration and schedule.
struct SchedulerCells {
    Flag active;
    Flag restart_timers;
    Cell<ReminderTable> reminders;
    Cell<std::uint64_t> popup_duration;
    Cell<std::string> popup_position;
    Cell<std::string> popup_size;
    Flag sound_enabled;
    Flag dark_mode;
    Cell<std::optional<MonoTime>> dnd_until;
    Flag popup_dismissed;
    Cell<TrackingData> tracking;
    Cell<std::filesystem::path> tracking_path;
    Cell<std::map<std::string, MonoTime>> snoozed_until;
    Cell<std::vector<SnoozedOnce>> snoozed_once;
    Flag idle_pause;
    Cell<std::uint64_t> idle_minutes;
    Flag fullscreen_pause;
    Cell<std::string> language;
    Cell<double> sound_volume;
    Flag outside_active;
};

SchedulerCells scheduler_cells(const TivoloState& state);

// Never returns.
[[noreturn]] void run_reminder_scheduler(Shell& shell, SchedulerCells cells);

// Body of the scheduler thread that the setup hook starts.
[[noreturn]] void scheduler_thread_body(Shell& shell, SchedulerCells cells);

}  // namespace wempo
