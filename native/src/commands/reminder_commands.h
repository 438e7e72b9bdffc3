#pragma once
// The commands that change the reminder table. Each writes the table through
// to settings.json; a key not in the table is accepted and changes nothing.
#include <cstdint>
#include <string>

#include "commands/request.h"
#include "core/state.h"

namespace wempo {

void toggle_reminder(TivoloState& state, const std::string& name, bool enabled);
void set_interval(TivoloState& state, const std::string& name, std::uint64_t interval);
void insert_custom_reminder(const std::string& name, const std::string& title, const std::string& subtitle,
                            std::uint64_t interval, TivoloState& state);
void update_custom_reminder_entry(const std::string& name, const std::string& title,
                                  const std::string& subtitle, std::uint64_t interval, TivoloState& state);
void remove_reminder(TivoloState& state, const std::string& name);

void handle_toggle_reminder(Request& request);
void handle_set_interval(Request& request);
void handle_add_custom_reminder(Request& request);
void handle_update_custom_reminder(Request& request);
void handle_remove_reminder(Request& request);

}  // namespace wempo
