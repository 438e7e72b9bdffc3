#pragma once
// Tray menu texts and tooltip.
#include <string>

#include "core/shell.h"
#include "core/state.h"

namespace wempo {

// key: "start", "pause", "dnd", "dnd_off", "open", "quit"
std::string tray_text(const std::string& language, const std::string& key);

void refresh_tray(Shell& shell, TivoloState& state);

// Body of the tray refresher thread; never returns.
[[noreturn]] void tray_refresh_loop(Shell& shell);

}  // namespace wempo
