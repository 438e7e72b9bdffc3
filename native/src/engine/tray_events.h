#pragma once
// Tray icon and menu handlers, and the two operations they share with the
// commands: stopping reminders and do-not-disturb.
#include <cstdint>
#include <string>

#include "core/shell.h"
#include "core/state.h"

namespace wempo {

void handle_tray_icon_event(Shell& shell, const TrayIconEvent& event);
void handle_tray_menu_event(Shell& shell, const std::string& id);
void stop_reminders(Shell& shell, TivoloState& state);
// minutes 0 = off
void apply_dnd(Shell& shell, TivoloState& state, std::uint64_t minutes);

// The minutes in the text after "dnd_": one optional "+" and then one or more
// decimal digits that fit in 64 bits; anything else gives 0 (off).
std::uint64_t dnd_minutes_from_text(const std::string& text);

}  // namespace wempo
