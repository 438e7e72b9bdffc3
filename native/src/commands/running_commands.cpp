/*
 * Handlers for starting and stopping reminders, do-not-disturb, the outside-hours flag and the
 * work-hours schedule, plus the helpers they call. Each handler reads its arguments in order and
 * then the shared state, returning at the first one that is missing, because the Request has
 * already rejected. Only after the work is done does it resolve, with null or a value. Because
 * reject keeps only the first answer, a bad argument is reported ahead of a missing state.
 */
#include "commands/running_commands.h"

#include <chrono>

#include "core/data_files.h"
#include "engine/start_signal.h"
#include "engine/tray.h"
#include "engine/tray_events.h"

namespace wempo {

void start_tivolo(Shell& shell, TivoloState& state) {
    // Marks the reminders started before refreshing, so the tray is rebuilt from the started
    // state.
    mark_reminders_started(state);
    refresh_tray(shell, state);
}

std::uint64_t dnd_remaining_secs(TivoloState& state, Clock& clock) {
    // Reads under the dnd_until lock. An empty optional means do-not-disturb is off and gives 0.
    auto until = state.dnd_until->lock();
    return *until ? whole_seconds_left(**until, clock) : 0;
}

void apply_schedule(bool enabled, const std::string& start, const std::string& end,
                    const std::vector<bool>& days, TivoloState& state) {
    {
        auto schedule = state.schedule->lock();
        schedule->enabled = enabled;
        schedule->start = start;
        schedule->end = end;
        schedule->days = days.size() == 7 ? days : std::vector<bool>(7, true);
    }
    save_settings(state);
}

void handle_start_tivolo(Request& request) {
    auto state = request.state();
    if (!state) return;
    start_tivolo(request.shell, *state);
    request.resolve_none();
}

void handle_stop_tivolo(Request& request) {
    auto state = request.state();
    if (!state) return;
    stop_reminders(request.shell, *state);
    request.resolve_none();
}

void handle_is_active(Request& request) {
    auto state = request.state();
    if (!state) return;
    // Resolves with the flag's current atomic value as a JSON boolean.
    request.resolve(state->active->load());
}

void handle_set_dnd(Request& request) {
    auto minutes = request.u64("minutes");
    if (!minutes) return;
    auto state = request.state();
    if (!state) return;
    apply_dnd(request.shell, *state, *minutes);
    request.resolve_none();
}

void handle_get_dnd_remaining(Request& request) {
    auto state = request.state();
    if (!state) return;
    // Takes time from the shell's clock rather than reading one directly.
    request.resolve(dnd_remaining_secs(*state, request.shell.clock()));
}

void handle_set_outside_active(Request& request) {
    auto active = request.boolean("active");
    if (!active) return;
    auto state = request.state();
    if (!state) return;
    // The flag is stored in memory only. Unlike the schedule, it is not saved to settings.
    state->outside_active->store(*active);
    request.resolve_none();
}

void handle_set_schedule(Request& request) {
    // Reads go enabled, start, end, days, then state. Nothing is stored unless all five succeed.
    auto enabled = request.boolean("enabled");
    if (!enabled) return;
    auto start = request.text("start");
    if (!start) return;
    auto end = request.text("end");
    if (!end) return;
    auto days = request.bool_list("days");
    if (!days) return;
    auto state = request.state();
    if (!state) return;
    apply_schedule(*enabled, *start, *end, *days, *state);
    request.resolve_none();
}

}  // namespace wempo
