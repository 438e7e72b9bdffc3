#pragma once
// tracking.json: the strict reader and the byte-exact writers of TrackingData.
#include <optional>
#include <string>
#include <string_view>

#include "core/json_form.h"
#include "core/records.h"

namespace wempo {

std::optional<TrackingData> read_tracking_data(std::string_view text, std::string* error = nullptr);
std::string write_tracking_data(const TrackingData& data, JsonForm form);

}  // namespace wempo
