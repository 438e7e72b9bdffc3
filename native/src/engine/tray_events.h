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

}  // namespace wempo
