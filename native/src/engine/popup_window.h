#pragma once
// Showing one popup in the popup window, start to end. Blocks its caller for
// the whole popup; never call it on the main thread.
#include <cstdint>
#include <string>

#include "core/cell.h"
#include "core/shell.h"

namespace wempo {

// `running` may be null (the preview popup ignores whether reminders run).
void show_popup_window(Shell& shell, const std::string& popup_type, const std::string& title,
                       const std::string& subtitle, std::uint64_t duration_secs, bool sound_on,
                       double sound_volume, bool dark, const std::string& position, const std::string& size,
                       const Flag& popup_dismissed, const Flag& running);

}  // namespace wempo
