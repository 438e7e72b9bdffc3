#include "core/day_stats.h"

#include <limits>

#include "core/data_files.h"
#include "core/day_keys.h"

namespace wempo {

void record_stat(const Cell<TrackingData>& tracking, const std::string& kind, const std::string& popup_type,
                 const Cell<std::filesystem::path>& tracking_path, Clock& clock,
                 std::optional<WallTime> shown_at) {
    // Fixed-time popups are never counted.
    if (popup_type == "once") return;
    if (kind == "done") {
        std::uint64_t now = unix_millis(clock.unix_time_now());
        auto table = last_done_ms().lock();
        if (!table->has_value()) table->emplace();
        (**table)[popup_type] = now;
    }
    const WallTime shown = shown_at ? *shown_at : clock.unix_time_now();
    {
        auto t = tracking->lock();
        DayStats& day = t->days[counting_day(t->today, shown)];
        Counts& counts = kind == "snoozed" ? day.snoozed : kind == "skipped" ? day.skipped : day.done;
        // A count that has reached the largest number the file can hold stays
        // there rather than wrapping to 0.
        std::uint32_t& n = counts[popup_type];
        if (n < std::numeric_limits<std::uint32_t>::max()) ++n;
    }
    save_tracking(tracking, tracking_path);
}

}  // namespace wempo
