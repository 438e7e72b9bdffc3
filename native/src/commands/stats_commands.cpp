#include "commands/stats_commands.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

#include "core/data_files.h"
#include "core/tracking_format.h"

namespace wempo {

namespace {

// A day as the page writes it: four-digit year, two-digit month and day,
// joined by hyphens, naming a day of the calendar.
bool is_date(const std::string& key) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (key[i] < '0' || key[i] > '9') return false;
            fields[f] = fields[f] * 10 + (key[i] - '0');
        }
    }
    using namespace std::chrono;
    return year_month_day{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                          day{static_cast<unsigned>(fields[2])}}
        .ok();
}

// How soon a day key goes when there are too many: keys that are not dates
// first, then days after `today` (the farthest first), then the real days,
// oldest first. Dates of this form compare as texts in calendar order.
std::vector<std::string> keys_in_dropping_order(const std::map<std::string, DayStats>& days,
                                                const std::string& today) {
    const bool today_is_date = is_date(today);
    std::vector<std::string> odd, future, past;
    for (const auto& entry : days) {
        const std::string& key = entry.first;
        if (!is_date(key))
            odd.push_back(key);
        else if (today_is_date && key > today)
            future.push_back(key);
        else
            past.push_back(key);
    }
    std::reverse(future.begin(), future.end());  // the map holds them in ascending order
    odd.insert(odd.end(), future.begin(), future.end());
    odd.insert(odd.end(), past.begin(), past.end());
    return odd;
}

}  // namespace

void set_today(TivoloState& state, const std::string& today) {
    bool changed = false;
    {
        auto record = state.tracking->lock();
        if (record->today != today) {
            record->today = today;
            changed = true;
        }
        if (record->days.size() > kept_days) {
            // A clock that once ran ahead, or a copied file, must not push out
            // the days that are really the newest.
            std::vector<std::string> keys = keys_in_dropping_order(record->days, today);
            std::size_t drop = keys.size() - kept_days;
            for (std::size_t i = 0; i < drop; ++i) record->days.erase(keys[i]);
            changed = true;
        }
    }
    if (changed) save_tracking(state.tracking, state.tracking_path);
}

std::string tracking_text(TivoloState& state) {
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

void handle_get_last_done(Request& request) { request.resolve(last_done_object()); }

void handle_get_timers(Request& request) { request.resolve(timers_object()); }

}  // namespace wempo
