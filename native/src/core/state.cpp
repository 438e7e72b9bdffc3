/*
 * Builds the shared TivoloState from InitialSettings, one cell or flag per setting, with runtime
 * cells starting empty or false. It also holds process-wide tables as function-local statics
 * shared by every state, which reset_process_tables clears.
 */
#include "core/state.h"

namespace wempo {

// 09:00 to 17:00 on all seven days, with the last field false.
Schedule default_schedule() { return Schedule{"09:00", "17:00", std::vector<bool>(7, true), false}; }

std::shared_ptr<TivoloState> make_state(InitialSettings start) {
    auto s = std::make_shared<TivoloState>();
    s->active = make_flag(false);
    s->restart_timers = make_flag(false);
    s->reminders = make_cell(std::move(start.reminders));
    s->popup_duration = make_cell(start.popup_duration);
    s->popup_position = make_cell(std::move(start.popup_position));
    s->popup_size = make_cell(std::move(start.popup_size));
    // Left empty here; load_initial_state sets both paths and the loaded tracking after the state
    // is built.
    s->settings_path = make_cell(std::filesystem::path{});
    s->sound_enabled = make_flag(start.sound_enabled);
    s->dark_mode = make_flag(start.dark_mode);
    s->dnd_until = make_cell(std::optional<Deadline>{});
    s->popup_dismissed = make_flag(false);
    s->tracking = make_cell(TrackingData{});
    s->tracking_path = make_cell(std::filesystem::path{});
    s->snooze_duration = make_cell(start.snooze_duration);
    s->snoozed_until = make_cell(std::map<std::string, Deadline>{});
    s->snoozed_once = make_cell(std::vector<SnoozedOnce>{});
    s->idle_pause = make_flag(start.idle_pause);
    s->idle_minutes = make_cell(start.idle_minutes);
    s->fullscreen_pause = make_flag(start.fullscreen_pause);
    s->language = make_cell(std::move(start.language));
    s->sound_volume = make_cell(start.sound_volume);
    s->outside_active = make_flag(false);
    s->schedule = make_cell(std::move(start.schedule));
    return s;
}

// The state for a start without stored settings: every value comes from InitialSettings' own
// defaults.
std::shared_ptr<TivoloState> make_default_state() { return make_state(InitialSettings{}); }

// Built on first call and shared by all states in the process, unlike the per-state cells above.
Guarded<std::optional<DueTable>>& next_due() {
    static Guarded<std::optional<DueTable>> table;
    return table;
}

Guarded<std::optional<std::map<std::string, std::uint64_t>>>& last_done_ms() {
    static Guarded<std::optional<std::map<std::string, std::uint64_t>>> table;
    return table;
}

std::mutex& popup_lock() {
    static std::mutex m;
    return m;
}

Guarded<std::optional<MonoTime>>& last_popup_hidden() {
    static Guarded<std::optional<MonoTime>> value;
    return value;
}

Guarded<std::optional<WallTime>>& last_popup_shown() {
    static Guarded<std::optional<WallTime>> value;
    return value;
}

// Sets all four tables back to none; popup_lock is left alone.
void reset_process_tables() {
    next_due().set(std::nullopt);
    last_done_ms().set(std::nullopt);
    last_popup_hidden().set(std::nullopt);
    last_popup_shown().set(std::nullopt);
}

}  // namespace wempo
