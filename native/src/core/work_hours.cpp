/*
 * Parses the schedule's start and end into minutes of the day, turns the local weekday into a
 * Monday-first index, and tests the current minute against the window. held_by_work_hours checks
 * the page's outside_active flag first and reads the stored schedule inside its cell only when
 * that flag is clear.
 */
#include "core/work_hours.h"

#include <optional>

#include "core/local_time.h"

namespace wempo {

namespace {

// Minutes into the day of an "H:M" or "HH:MM" clock time; none for anything else.
std::optional<int> minute_of_day(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto number = [&](std::size_t from, std::size_t to) -> std::optional<int> {
        // An empty part or more than two digits is rejected. For example, "9:05" gives hour 9 and
        // minute 5, which is 545.
        if (to <= from || to - from > 2) return std::nullopt;
        int n = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const std::optional<int> hour = number(0, colon), minute = number(colon + 1, text.size());
    // Values such as "24:00" or "12:60" give none, so the rule counts as off.
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return *hour * 60 + *minute;
}

}  // namespace

bool outside_work_hours(const Schedule& schedule, WallTime t) {
    if (!schedule.enabled || schedule.days.size() != 7) return false;
    const std::optional<int> start = minute_of_day(schedule.start), end = minute_of_day(schedule.end);
    if (!start || !end) return false;
    const std::optional<std::tm> local = local_time(t);
    if (!local) return false;
    // For example, Sunday (tm_wday 0) becomes 6 and Monday (1) becomes 0.
    const int day = (local->tm_wday + 6) % 7;  // Monday first
    const int minute = local->tm_hour * 60 + local->tm_min;
    // Take 22:00 to 06:00 (1320 to 360): both 23:00 (1380) and 05:00 (300) are in range. Equal
    // start and end give an empty range, so every moment counts as outside.
    const bool in_range =
        *start <= *end ? minute >= *start && minute < *end : minute >= *start || minute < *end;
    // An overnight window's morning part still takes today's flag.
    return !(schedule.days[static_cast<std::size_t>(day)] && in_range);
}

bool held_by_work_hours(TivoloState& state, WallTime t) {
    if (state.outside_active->load()) return true;
    return state.schedule->with([&](const Schedule& schedule) { return outside_work_hours(schedule, t); });
}

}  // namespace wempo
