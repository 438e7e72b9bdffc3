#pragma once
// The commands that change the reminder table. Each writes the table through
// to settings.json. Toggling, setting an interval or removing accept a key
// not in the table and change nothing; the custom reminder commands take only
// keys the settings page can draw, and an update only a key in the table.
#include <cstdint>
#include <string>

#include "commands/request.h"
#include "core/state.h"

namespace wempo {

void toggle_reminder(TivoloState& state, const std::string& name, bool enabled);
void set_interval(TivoloState& state, const std::string& name, std::uint64_t interval);
// "custom_" and at least one character more: the keys the settings page
// makes, and the only ones its start-up draws as custom reminders.
bool is_custom_key(const std::string& key);

void insert_custom_reminder(const std::string& name, const std::string& title, const std::string& subtitle,
                            std::uint64_t interval, TivoloState& state);
// False, with nothing changed and nothing saved, when no entry has the key.
bool update_custom_reminder_entry(const std::string& name, const std::string& title,
                                  const std::string& subtitle, std::uint64_t interval, TivoloState& state);
void remove_reminder(TivoloState& state, const std::string& name);

void handle_toggle_reminder(Request& request);
void handle_set_interval(Request& request);
void handle_add_custom_reminder(Request& request);
void handle_update_custom_reminder(Request& request);
void handle_remove_reminder(Request& request);

}  // namespace wempo
