#pragma once
// Counting one outcome ("done", "snoozed", "skipped") of one popup for the
// current day.
#include <filesystem>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/state.h"

namespace wempo {

// The count goes under the day of the moment the card appeared, `shown_at`
// (now when none is given): see counting_day.
void record_stat(const Cell<TrackingData>& tracking, const std::string& kind, const std::string& popup_type,
                 const Cell<std::filesystem::path>& tracking_path, Clock& clock,
                 std::optional<WallTime> shown_at = std::nullopt);

}  // namespace wempo
