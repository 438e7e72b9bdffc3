/*
 * Handles the popup commands. The preview and one-time popups gather their texts and look on the
 * main thread and capture them by value. queue_popup then runs show_popup_window later on the
 * popup thread. The snooze and skip buttons set the shared popup_dismissed flag first, so the
 * popup on screen ends whatever follows. They then check rtype against the reminder table before
 * counting into tracking or storing a deadline in snoozed_until. get_snoozed_reminders and
 * unsnooze_reminder read and edit that same map under its lock.
 */
#include "commands/popup_commands.h"

#include <chrono>
#include <exception>

#include "commands/args.h"
#include "core/day_stats.h"
#include "core/language.h"
#include "engine/popup_queue.h"
#include "engine/popup_window.h"

namespace wempo {

PreviewTexts preview_texts(const std::string& language) {
    // Built once, on the first call. language_of decides which of the three pairs is returned.
    static const Translated<PreviewTexts> texts{
        .dutch = {"Zo ziet je melding eruit.", "Precies hier, en zo lang."},
        .english = {"This is how your wempo looks.", "Right here, for this long."},
        .spanish = {"Así se ve tu aviso.", "Justo aquí, durante este tiempo."},
    };
    return texts.in(language_of(language));
}

void test_popup_thread_body(Shell& shell, const PreviewTexts& texts, const PopupLook& look,
                            const Flag& popup_dismissed) {
    // Passes null where the one-time popup passes the program's active flag.
    show_popup_window(shell, "test", texts.title, texts.subtitle, look, popup_dismissed, nullptr);
}

void once_popup_thread_body(Shell& shell, const std::string& title, const std::string& subtitle,
                            const PopupLook& look, const Flag& popup_dismissed, const Flag& active) {
    show_popup_window(shell, "once", title, subtitle, look, popup_dismissed, active);
}

namespace {

// Any other type would become a counter key of its own in tracking.json,
// one per distinct text, of any length.
bool names_a_reminder(const std::string& rtype, TivoloState& state) {
    // Holds the reminders lock only for this one lookup.
    return state.reminders->lock()->count(rtype) != 0;
}

std::string no_such_reminder(const char* command) {
    return std::string("invalid argument `rtype` for command `") + command +
           "`: it names no reminder, and is not \"once\" or \"test\"; nothing was counted";
}

std::string too_long(const char* key, const std::string& text) {
    return std::string("invalid argument `") + key + "` for command `snooze_popup`: a string of " +
           std::to_string(text.size()) + " bytes, at most " + std::to_string(kTextArgLimit) + " allowed";
}

}  // namespace

std::string snooze_current(const std::string& rtype, const std::string& title, const std::string& subtitle,
                           Shell& shell, TivoloState& state) {
    // Set before any check, so even a call that is then refused dismisses the popup.
    state.popup_dismissed->store(true);
    if (rtype == "test") return {};
    const bool once = rtype == "once";
    // Only a one-time popup keeps its texts, so only there are they bounded.
    if (once && title.size() > kTextArgLimit) return too_long("title", title);
    if (once && subtitle.size() > kTextArgLimit) return too_long("subtitle", subtitle);
    if (!once && !names_a_reminder(rtype, state)) return no_such_reminder("snooze_popup");
    std::uint64_t minutes = state.snooze_duration->get();
    // A stored snooze of 0 minutes becomes 1, so the deadline always lies ahead of now.
    if (minutes == 0) minutes = 1;
    // Saturate instead of overflowing the clock for absurd stored values.
    constexpr std::uint64_t max_minutes = 100ull * 365 * 24 * 60;
    // The cap of 100 years is 52,560,000 minutes. For example, a stored 2^40 is cut down to that.
    if (minutes > max_minutes) minutes = max_minutes;
    const Deadline end = deadline_in_minutes(shell.clock(), minutes);
    if (once) {
        // A one-time snooze keeps its texts here. It is neither counted in tracking nor put in
        // snoozed_until.
        state.snoozed_once->lock()->push_back(SnoozedOnce{title, subtitle, end});
        return {};
    }
    // Counted under rtype, with the time the last popup was shown. The deadline stored next
    // replaces any earlier one for the same key.
    record_stat(state.tracking, "snoozed", rtype, state.tracking_path, shell.clock(),
                last_popup_shown().get());
    (*state.snoozed_until->lock())[rtype] = end;
    return {};
}

std::string skip_current(const std::string& rtype, Shell& shell, TivoloState& state) {
    state.popup_dismissed->store(true);
    // The preview and one-time popups are dismissed but never counted as skipped.
    if (rtype == "once" || rtype == "test") return {};
    if (!names_a_reminder(rtype, state)) return no_such_reminder("skip_popup");
    record_stat(state.tracking, "skipped", rtype, state.tracking_path, shell.clock(),
                last_popup_shown().get());
    return {};
}

std::vector<std::string> collect_snoozed_reminders(TivoloState& state, Clock& clock) {
    std::vector<std::string> keys;
    // Both clocks are read once, before the lock is taken, so every entry is judged against the
    // same moment.
    const MonoTime steady = clock.monotonic_now();
    const WallTime wall = clock.unix_time_now();
    auto snoozed = state.snoozed_until->lock();
    for (const auto& [key, until] : *snoozed)
        if (!has_come(until, steady, wall)) keys.push_back(key);
    return keys;
}

void handle_test_popup(Request& request) {
    auto state = request.state();
    if (!state) return;
    PreviewTexts texts = preview_texts(state->language->get());
    PopupLook look = read_popup_look(*state);
    Shell& shell = request.shell;
    Flag dismissed = state->popup_dismissed;
    // The look is read now, so a later change is not seen by a popup still
    // waiting; the popup waits for its turn on the popup thread, the main
    // thread never does.
    queue_popup(shell, QueuedPopupKind::Preview,
                [&shell, texts, look, dismissed] { test_popup_thread_body(shell, texts, look, dismissed); });
    // Resolves once the popup is queued, not when it is shown or closed.
    request.resolve_none();
}

void handle_show_once_popup(Request& request) {
    auto title = request.text("title");
    if (!title) return;
    auto subtitle = request.text("subtitle");
    if (!subtitle) return;
    auto state = request.state();
    if (!state) return;
    Shell& shell = request.shell;
    {
        auto until = state->dnd_until->lock();
        // An empty dnd_until, or one whose time has come, lets the popup through. Otherwise the
        // page still gets a plain success.
        if (*until && !has_come(**until, shell.clock())) {
            request.resolve_none();  // dropped, not kept for later
            return;
        }
    }
    PopupLook look = read_popup_look(*state);
    Flag dismissed = state->popup_dismissed;
    Flag active = state->active;
    queue_popup(shell, QueuedPopupKind::Once,
                [&shell, t = std::move(*title), s = std::move(*subtitle), look, dismissed, active] {
                    once_popup_thread_body(shell, t, s, look, dismissed, active);
                });
    request.resolve_none();
}

// The popup page sends back what it was shown, which a hand-edited settings
// file can make long; the buttons must end that popup all the same.
void handle_snooze_popup(Request& request) {
    // No length limit here; snooze_current bounds only the one-time texts it keeps.
    auto rtype = request.text_of_any_length("rtype");
    if (!rtype) return;
    auto title = request.text_of_any_length("title");
    if (!title) return;
    auto subtitle = request.text_of_any_length("subtitle");
    if (!subtitle) return;
    auto state = request.state();
    if (!state) return;
    // An empty result means success; any other text is the rejection sent to the page.
    std::string refused = snooze_current(*rtype, *title, *subtitle, request.shell, *state);
    if (!refused.empty()) {
        request.reject(std::move(refused));
        return;
    }
    request.resolve_none();
}

void handle_skip_popup(Request& request) {
    auto rtype = request.text_of_any_length("rtype");
    if (!rtype) return;
    auto state = request.state();
    if (!state) return;
    std::string refused = skip_current(*rtype, request.shell, *state);
    if (!refused.empty()) {
        request.reject(std::move(refused));
        return;
    }
    request.resolve_none();
}

void handle_hide_popup(Request& request) {
    Shell& shell = request.shell;
    // With no popup window this does nothing, yet the request still resolves.
    if (shell.find_window("popup")) {
        shell.run_window_script("popup", "hidePopupAnim()");
        shell.hide_window("popup");
    }
    request.resolve_none();
}

void handle_get_snoozed_reminders(Request& request) {
    auto state = request.state();
    if (!state) return;
    std::vector<std::string> keys = collect_snoozed_reminders(*state, request.shell.clock());
    std::string text;
    // dump throws on a key that is not valid UTF-8. The page then gets an empty list rather than a
    // rejection.
    try {
        text = nlohmann::json(keys).dump();
    } catch (const std::exception&) {
        text = "[]";
    }
    request.resolve(std::move(text));
}

void handle_unsnooze_reminder(Request& request) {
    auto name = request.text("name");
    if (!name) return;
    auto state = request.state();
    if (!state) return;
    // Erasing a key that is not snoozed changes nothing, and the call still resolves.
    state->snoozed_until->lock()->erase(*name);
    request.resolve_none();
}

}  // namespace wempo
