#pragma once
// Starting and stopping reminders, do-not-disturb, the outside-hours flag and
// the stored work-hours schedule.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/request.h"
#include "core/shell.h"
#include "core/state.h"

namespace wempo {

void start_tivolo(Shell& shell, TivoloState& state);
// Whole seconds left until `dnd_until`, the fraction dropped; 0 when off or past.
std::uint64_t dnd_remaining_secs(TivoloState& state, Clock& clock);
// Days of any length other than seven become every day.
void apply_schedule(bool enabled, const std::string& start, const std::string& end,
                    const std::vector<bool>& days, TivoloState& state);

void handle_start_tivolo(Request& request);
void handle_stop_tivolo(Request& request);
void handle_is_active(Request& request);
void handle_set_dnd(Request& request);
void handle_get_dnd_remaining(Request& request);
void handle_set_outside_active(Request& request);
void handle_set_schedule(Request& request);

}  // namespace wempo
