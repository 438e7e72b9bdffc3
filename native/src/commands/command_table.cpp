/*
 * Ties each command name the pages can send to its handler in one fixed table. command_table
 * exposes the table as a read-only span, and find_command searches it by name. The handlers live
 * in the popup, reminder, running, settings and stats command files. A name reaches its handler
 * only through a row here.
 */
#include "commands/command_table.h"

#include <array>

#include "commands/popup_commands.h"
#include "commands/reminder_commands.h"
#include "commands/running_commands.h"
#include "commands/settings_commands.h"
#include "commands/stats_commands.h"

namespace wempo {

namespace {

// Adding a row means raising the declared size too. More initializers than 37 do not compile.
constexpr std::array<CommandEntry, 37> table{{
    {"toggle_reminder", handle_toggle_reminder},
    {"set_interval", handle_set_interval},
    {"add_custom_reminder", handle_add_custom_reminder},
    {"update_custom_reminder", handle_update_custom_reminder},
    {"remove_reminder", handle_remove_reminder},
    {"set_popup_duration", handle_set_popup_duration},
    {"set_popup_position", handle_set_popup_position},
    {"set_popup_size", handle_set_popup_size},
    {"set_sound", handle_set_sound},
    {"set_sound_volume", handle_set_sound_volume},
    {"set_dark_mode", handle_set_dark_mode},
    {"set_snooze_duration", handle_set_snooze_duration},
    {"set_idle_pause", handle_set_idle_pause},
    {"set_idle_minutes", handle_set_idle_minutes},
    {"set_fullscreen_pause", handle_set_fullscreen_pause},
    {"set_language", handle_set_language},
    {"set_autostart", handle_set_autostart},
    {"get_autostart", handle_get_autostart},
    {"get_saved_settings", handle_get_saved_settings},
    {"start_tivolo", handle_start_tivolo},
    {"stop_tivolo", handle_stop_tivolo},
    {"is_active", handle_is_active},
    {"set_dnd", handle_set_dnd},
    {"get_dnd_remaining", handle_get_dnd_remaining},
    {"set_outside_active", handle_set_outside_active},
    {"set_schedule", handle_set_schedule},
    {"test_popup", handle_test_popup},
    {"show_once_popup", handle_show_once_popup},
    {"snooze_popup", handle_snooze_popup},
    {"skip_popup", handle_skip_popup},
    {"hide_popup", handle_hide_popup},
    {"get_snoozed_reminders", handle_get_snoozed_reminders},
    {"unsnooze_reminder", handle_unsnooze_reminder},
    {"set_today", handle_set_today},
    {"get_tracking", handle_get_tracking},
    {"get_last_done", handle_get_last_done},
    {"get_timers", handle_get_timers},
}};

}  // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const CommandEntry> command_table() { return table; }

// A linear scan over the 37 rows. The first row whose name matches wins, so a second row with the
// same name would never be reached.
CommandHandler find_command(std::string_view name) {
    for (const CommandEntry& entry : table)
        if (entry.name == name) return entry.handler;
    return nullptr;
}

}  // namespace wempo
