/*
 * Commands for the per-day tracking record and the reminder timing tables. set_today and
 * tracking_text work on the tracking cell under its lock. last_done_object and timers_object copy
 * the last_done_ms and next_due tables and turn them into JSON objects with the same keys. An
 * empty table yields {}.
 */
#include "commands/stats_commands.h"

#include <exception>

#include "core/data_files.h"
#include "core/day_keys.h"
#include "core/tracking_format.h"

namespace wempo {

void set_today(TivoloState& state, const std::string& today) {
    bool changed = false;
    {
        auto record = state.tracking->lock();
        // A change of day and a pruning reported by keep_days_up_to each count as a change.
        if (record->today != today) {
            record->today = today;
            changed = true;
        }
        if (keep_days_up_to(*record, today, kept_days)) changed = true;
    }
    // Runs after the lock block ends, and only on change. For example, sending the same day twice
    // writes nothing the second time unless pruning changed the record.
    if (changed) save_tracking(state.tracking, state.tracking_path);
}

std::string tracking_text(TivoloState& state) {
    // The lock is held for the whole write, so the text is one consistent snapshot of the record.
    auto record = state.tracking->lock();
    try {
        return write_tracking_data(*record, JsonForm::Compact);
    } catch (const std::exception&) {
        return "{}";
    }
}

nlohmann::json last_done_object() {
    std::map<std::string, std::uint64_t> copy =
        last_done_ms().get().value_or(std::map<std::string, std::uint64_t>{});
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, ms] : copy) out[key] = ms;
    return out;
}

nlohmann::json timers_object() {
    DueTable copy = next_due().get().value_or(DueTable{});
    nlohmann::json out = nlohmann::json::object();
    // Each due pair becomes a two-element array [first, second].
    for (const auto& [key, due] : copy) out[key] = nlohmann::json::array({due.first, due.second});
    return out;
}

void handle_set_today(Request& request) {
    auto today = request.text("today");
    if (!today) return;
    auto state = request.state();
    if (!state) return;
    set_today(*state, *today);
    request.resolve_none();
}

void handle_get_tracking(Request& request) {
    auto state = request.state();
    if (!state) return;
    request.resolve(tracking_text(*state));
}

// Needs no shared state, so this handler never rejects.
void handle_get_last_done(Request& request) { request.resolve(last_done_object()); }

void handle_get_timers(Request& request) { request.resolve(timers_object()); }

}  // namespace wempo
