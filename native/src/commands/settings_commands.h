#pragma once
// The settings setters (each stores one value and saves settings.json), the
// sign-in registration and the stored settings as the page reads them.
#include <cstdint>
#include <string>

#include "commands/request.h"
#include "core/shell.h"
#include "core/state.h"

namespace wempo {

// "small" and "large" kept, anything else "medium".
std::string popup_size_value(const std::string& size);
// The code of the language that language_of picks: "en" and "es" kept,
// anything else "nl".
std::string language_value(const std::string& lang);
// Clamped to 0.0 .. 1.0.
double sound_volume_value(double volume);

// settings.json as compact JSON; empty when there is no valid file.
std::string saved_settings_text(TivoloState& state);

void handle_set_popup_duration(Request& request);
void handle_set_popup_position(Request& request);
void handle_set_popup_size(Request& request);
void handle_set_sound(Request& request);
void handle_set_sound_volume(Request& request);
void handle_set_dark_mode(Request& request);
void handle_set_snooze_duration(Request& request);
void handle_set_idle_pause(Request& request);
void handle_set_idle_minutes(Request& request);
void handle_set_fullscreen_pause(Request& request);
void handle_set_language(Request& request);
void handle_set_autostart(Request& request);
void handle_get_autostart(Request& request);
void handle_get_saved_settings(Request& request);

}  // namespace wempo
