#pragma once
// The tray icon and the menu entries whose texts change. Filled once by
// setup_app and read by every refresh_tray; nothing empties it again.
#include <memory>
#include <optional>

#include "core/cell.h"
#include "core/shell.h"
#include "core/state.h"

namespace wempo {

struct TrayHandles {
    EntryHandle tray_icon = 0;
    EntryHandle toggle = 0;
    EntryHandle dnd_submenu = 0;
    EntryHandle dnd_off = 0;
    EntryHandle show = 0;
    EntryHandle quit = 0;
};

Guarded<std::optional<TrayHandles>>& tray_handles();

// Empties the record again (tests only; the program never needs it).
void reset_tray_handles();

// The registered state; ends the program when there is none, which start-up
// rules out by registering the state before the tray exists.
std::shared_ptr<TivoloState> require_app_state(Shell& shell);

}  // namespace wempo
