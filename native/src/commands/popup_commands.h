#pragma once
// The preview and one-time popups, the popup page's snooze and close buttons,
// hiding the popup and the snooze table as the settings page sees it.
#include <string>
#include <vector>

#include "commands/request.h"
#include "core/shell.h"
#include "core/state.h"
#include "engine/popup_window.h"

namespace wempo {

struct PreviewTexts {
    std::string title;
    std::string subtitle;
};

// In the language that language_of picks.
PreviewTexts preview_texts(const std::string& language);

void test_popup_thread_body(Shell& shell, const PreviewTexts& texts, const PopupLook& look,
                            const Flag& popup_dismissed);
void once_popup_thread_body(Shell& shell, const std::string& title, const std::string& subtitle,
                            const PopupLook& look, const Flag& popup_dismissed, const Flag& active);

// Both end the popup on screen whatever they are given. They count, and
// snooze_current snoozes, only under "once" or a key in the reminder table;
// otherwise they give the refusal text (empty when all went well).
std::string snooze_current(const std::string& rtype, const std::string& title, const std::string& subtitle,
                           Shell& shell, TivoloState& state);
std::string skip_current(const std::string& rtype, Shell& shell, TivoloState& state);
// Keys whose snooze has not yet come by either clock, in the map's order.
std::vector<std::string> collect_snoozed_reminders(TivoloState& state, Clock& clock);

void handle_test_popup(Request& request);
void handle_show_once_popup(Request& request);
void handle_snooze_popup(Request& request);
void handle_skip_popup(Request& request);
void handle_hide_popup(Request& request);
void handle_get_snoozed_reminders(Request& request);
void handle_unsnooze_reminder(Request& request);

}  // namespace wempo
