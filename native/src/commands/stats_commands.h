#pragma once
// The day statistics and the reminder clock as the settings page reads them.
#include <string>

#include "commands/request.h"
#include "core/state.h"

namespace wempo {

// Days kept by set_today.
inline constexpr std::size_t kept_days = 10;

// Stores the page's day and keeps the newest days up to it, dropping keys that
// are not dates and days after it first; saves tracking.json only when
// something changed.
void set_today(TivoloState& state, const std::string& today);
// The record as compact JSON; "{}" when it cannot be written.
std::string tracking_text(TivoloState& state);
nlohmann::json last_done_object();
nlohmann::json timers_object();

void handle_set_today(Request& request);
void handle_get_tracking(Request& request);
void handle_get_last_done(Request& request);
void handle_get_timers(Request& request);

}  // namespace wempo
