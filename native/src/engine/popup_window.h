#pragma once
// Showing one popup in the popup window, start to end. Blocks its caller for
// the whole popup; never call it on the main thread.
#include <cstdint>
#include <functional>
#include <string>

#include "core/cell.h"
#include "core/shell.h"

namespace wempo {

// Asked once the gap after the last popup has passed, just before the window
// is touched for the next one: false gives that popup up, as a stop during
// the gap does (nothing is shown; `last_popup_hidden` and `popup_dismissed`
// stay as they were). It runs with `popup_lock` held.
using BeforeShowing = std::function<bool()>;

// `running` may be null (the preview popup ignores whether reminders run);
// `before_showing` may be empty (the popup is shown once the gap has passed).
void show_popup_window(Shell& shell, const std::string& popup_type, const std::string& title,
                       const std::string& subtitle, std::uint64_t duration_secs, bool sound_on,
                       double sound_volume, bool dark, const std::string& position, const std::string& size,
                       const Flag& popup_dismissed, const Flag& running,
                       const BeforeShowing& before_showing = {});

// The six settings that shape a popup.
struct PopupLook {
    std::uint64_t duration_secs = 0;
    std::string position;
    std::string size;
    bool sound_on = false;
    double sound_volume = 0.0;
    bool dark = false;
};

// Reads them one cell at a time in the order the preview and one-time popup
// commands use (the scheduler has its own order, read_scheduler_popup_look).
template <class Cells>
PopupLook read_popup_look(const Cells& cells) {
    PopupLook look;
    look.duration_secs = cells.popup_duration->get();
    look.position = cells.popup_position->get();
    look.size = cells.popup_size->get();
    look.sound_on = cells.sound_enabled->load();
    look.sound_volume = cells.sound_volume->get();
    look.dark = cells.dark_mode->load();
    return look;
}

inline void show_popup_window(Shell& shell, const std::string& popup_type, const std::string& title,
                              const std::string& subtitle, const PopupLook& look, const Flag& popup_dismissed,
                              const Flag& running, const BeforeShowing& before_showing = {}) {
    show_popup_window(shell, popup_type, title, subtitle, look.duration_secs, look.sound_on,
                      look.sound_volume, look.dark, look.position, look.size, popup_dismissed, running,
                      before_showing);
}

}  // namespace wempo
