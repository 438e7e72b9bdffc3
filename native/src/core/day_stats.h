#pragma once
// Counting one outcome ("done", "snoozed", "skipped") of one popup for the
// current day.
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/state.h"

namespace wempo {

void record_stat(const Cell<TrackingData>& tracking, const std::string& kind, const std::string& popup_type,
                 const Cell<std::filesystem::path>& tracking_path, Clock& clock);

}  // namespace wempo
