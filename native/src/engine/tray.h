#pragma once
// Tray menu texts and tooltip.
//
// Lock order: `language` is taken and released before `tray_handles`; while
// `tray_handles` is held, `language`, `dnd_until`, `schedule`, `next_due` and
// `reminders` are each taken and released one after another, never two at once. No
// caller may hold any of these locks when it refreshes the tray.
#include <string>

#include "core/shell.h"
#include "core/state.h"

namespace wempo {

// Keys: "start", "pause", "dnd", "dnd_off", "open", "quit" (menu) and
// "paused", "dnd_on", "next", "in", "soon" (tooltip), in the language that
// language_of picks; an unknown key gives the empty text.
std::string tray_text(const std::string& language, const std::string& key);

// A reminder's name in the tooltip: its custom title, else the built-in name
// in the language, else the key itself.
std::string tray_reminder_name(const std::string& language, const std::string& key,
                               const ReminderTable& reminders);

// Rewrites the menu texts and the tooltip. For the main thread: the shell
// changes are made while `tray_handles` is held.
void refresh_tray(Shell& shell, TivoloState& state);

// The same refresh for any other thread: the texts are worked out under
// `tray_handles` and handed to the shell after it is released, so the thread
// never holds it while the main thread carries the change out. When a newer
// refresh was worked out meanwhile, the texts are worked out and handed over
// again, so a stale text never outlives a fresh one.
void refresh_tray_off_main_thread(Shell& shell, TivoloState& state);

// Body of the tray refresher thread: every 20 s, the first time 20 s after it
// starts. Never returns.
[[noreturn]] void tray_refresh_loop(Shell& shell);

}  // namespace wempo
