/*
 * Copies the handles of the twenty cells the scheduler works with from the shared state into one
 * SchedulerCells, field by field under the same names.
 */
#include "engine/scheduler.h"

namespace wempo {

SchedulerCells scheduler_cells(const TivoloState& state) {
    // A cell not listed here does not reach the scheduler's copy, so a cell the scheduler starts
    // to use has to be added both to SchedulerCells and to this list.
    SchedulerCells c;
    c.active = state.active;
    c.restart_timers = state.restart_timers;
    c.reminders = state.reminders;
    c.popup_duration = state.popup_duration;
    c.popup_position = state.popup_position;
    c.popup_size = state.popup_size;
    c.sound_enabled = state.sound_enabled;
    c.dark_mode = state.dark_mode;
    c.dnd_until = state.dnd_until;
    c.popup_dismissed = state.popup_dismissed;
    c.tracking = state.tracking;
    c.tracking_path = state.tracking_path;
    c.snoozed_until = state.snoozed_until;
    c.snoozed_once = state.snoozed_once;
    c.idle_pause = state.idle_pause;
    c.idle_minutes = state.idle_minutes;
    c.fullscreen_pause = state.fullscreen_pause;
    c.language = state.language;
    c.sound_volume = state.sound_volume;
    c.outside_active = state.outside_active;
    return c;
}

}  // namespace wempo
