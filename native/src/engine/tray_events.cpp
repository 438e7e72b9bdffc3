/*
 * Turns tray icon clicks and menu ids into actions. Releasing the left button on the icon opens
 * the main window. The menu ids handled are "toggle", "show", "quit" and any id starting "dnd_".
 * Toggle and do-not-disturb change the shared state, refresh the tray, then emit an event carrying
 * the new value.
 */
#include "engine/tray_events.h"

#include <chrono>
#include <limits>

#include "core/main_window.h"
#include "engine/popup_queue.h"
#include "engine/start_signal.h"
#include "engine/tray.h"
#include "engine/tray_handles.h"

namespace wempo {

// Examples: "+30" gives 30, while "", "+", "3a" and "-5" all give 0.
std::uint64_t dnd_minutes_from_text(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size()) return 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks that value * 10 + digit still fits before computing it; a number too large gives
        // 0 rather than a wrapped value.
        if (value > (kMax - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

void handle_tray_icon_event(Shell& shell, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::Click && event.button == TrayMouseButton::Left &&
        event.button_state == TrayButtonState::Up)
        show_main_window(shell);
}

void handle_tray_menu_event(Shell& shell, const std::string& id) {
    auto state = require_app_state(shell);
    if (id == "toggle") {
        const bool was_active = state->active->load();
        // The stop path refreshes the tray inside stop_reminders, and the start path refreshes it
        // here.
        if (was_active) {
            stop_reminders(shell, *state);
        } else {
            mark_reminders_started(*state);
            refresh_tray(shell, *state);
        }
        shell.emit_event("active-changed", !was_active);
    } else if (id == "show") {
        show_main_window(shell);
    } else if (id == "quit") {
        shell.exit_app(0);
    } else if (id.rfind("dnd_", 0) == 0) {
        // Drops the "dnd_" prefix, so "dnd_off" leaves "off", which parses to 0 and turns
        // do-not-disturb off.
        const std::uint64_t minutes = dnd_minutes_from_text(id.substr(4));
        apply_dnd(shell, *state, minutes);
        shell.emit_event("dnd-changed", minutes);
    }
}

void stop_reminders(Shell& shell, TivoloState& state) {
    // `active` is cleared before the refresh, so the toggle reads "start" and the tooltip reads
    // paused.
    state.active->store(false);
    next_due().set(std::nullopt);
    // A preview that waits would still be shown; nothing waiting is wanted now.
    drop_waiting_popups();
    // The popup's script and hide run only when that window exists.
    if (shell.find_window("popup")) {
        shell.run_window_script("popup", "hidePopupAnim()");
        shell.hide_window("popup");
    }
    refresh_tray(shell, state);
}

void apply_dnd(Shell& shell, TivoloState& state, std::uint64_t minutes) {
    {
        // The lock is released before refresh_tray, because the tooltip takes `dnd_until` again.
        auto until = state.dnd_until->lock();
        if (minutes == 0)
            *until = std::nullopt;
        else
            *until = deadline_in_minutes(shell.clock(), minutes);
    }
    refresh_tray(shell, state);
}

}  // namespace wempo
