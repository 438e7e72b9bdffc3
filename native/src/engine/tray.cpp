/*
 * Works out the tray menu texts and tooltip from the shared state and hands them to the shell.
 * refresh_tray does the whole refresh under the `tray_handles` lock. refresh_tray_off_main_thread
 * works the texts out under that lock, applies them after releasing it, and repeats if
 * refresh_generation shows that a newer refresh came meanwhile. tray_refresh_loop drives the
 * off-main-thread path. Both paths return without a change while the handle record is still empty.
 */
#include "engine/tray.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/work_hours.h"
#include "engine/tray_handles.h"

namespace wempo {

namespace {

constexpr const char* kDash = " \u2014 ";

using TextChange = std::pair<EntryHandle, std::string>;

// Counts refreshes worked out, so a refresher thread can tell that a newer one
// came after it.
std::atomic<std::uint64_t> refresh_generation{0};

// The toggle entry offers the opposite of the current state: "pause" while active, "start" while
// stopped.
std::vector<TextChange> menu_texts(const TrayHandles& h, const std::string& language, bool active) {
    return {
        {h.toggle, tray_text(language, active ? "pause" : "start")},
        {h.dnd_submenu, tray_text(language, "dnd")},
        {h.dnd_off, tray_text(language, "dnd_off")},
        {h.show, tray_text(language, "open")},
        {h.quit, tray_text(language, "quit")},
    };
}

// The entry is a start and a length. Their sum saturates at the largest value instead of wrapping,
// and an end already passed gives 0. Example: start 1000, length 5000, now 4000 gives 2000; now
// 7000 gives 0.
std::uint64_t remaining_ms(const DueEntry& entry, std::uint64_t now_ms) {
    const auto [start, length] = entry;
    const std::uint64_t end = length > std::numeric_limits<std::uint64_t>::max() - start
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : start + length;
    return end > now_ms ? end - now_ms : 0;
}

// The checks run in a fixed order, and the first that holds decides: stopped, then do-not-disturb
// whose deadline has not come, then work hours, then an absent or empty due table. Only after all
// of them is the soonest reminder named.
std::string tooltip_text(Shell& shell, TivoloState& state) {
    const std::string language = state.language->get();
    if (!state.active->load()) return std::string("Wempo") + kDash + tray_text(language, "paused");

    {
        // Scoped so that `dnd_until` is released before `next_due` and `reminders` are taken, as
        // the lock order allows only one at a time.
        auto dnd = state.dnd_until->lock();
        if (*dnd && !has_come(**dnd, shell.clock()))
            return std::string("Wempo") + kDash + tray_text(language, "dnd_on");
    }

    // Outside the work hours no card comes, so none is promised.
    const WallTime now = shell.clock().unix_time_now();
    if (held_by_work_hours(state, now)) return "Wempo";

    const std::uint64_t now_ms = unix_millis(now);
    // The table is copied out, so the `next_due` lock is not held while the loop runs.
    const DueTable due =
        next_due().with([](const std::optional<DueTable>& t) { return t ? *t : DueTable{}; });
    if (due.empty()) return "Wempo";

    const std::string* winner = nullptr;
    std::uint64_t least = 0;
    for (const auto& [key, entry] : due) {
        const std::uint64_t left = remaining_ms(entry, now_ms);
        // The strict comparison keeps, among equal times, the key met first in the table's order.
        if (winner == nullptr || left < least) {
            winner = &key;
            least = left;
        }
    }

    const std::string name = state.reminders->with(
        [&](const ReminderTable& reminders) { return tray_reminder_name(language, *winner, reminders); });
    std::string text = std::string("Wempo") + kDash + tray_text(language, "next") + ": " + name + " ";
    // Minutes are rounded down: 119999 ms reads "in 1 min", and anything under 60000 ms reads
    // "soon".
    if (least >= 60000)
        text += tray_text(language, "in") + " " + std::to_string(least / 60000) + " min";
    else
        text += tray_text(language, "soon");
    return text;
}

}  // namespace

void refresh_tray(Shell& shell, TivoloState& state) {
    const std::string language = state.language->get();
    const bool active = state.active->load();

    auto handles = tray_handles().lock();
    if (!*handles) return;
    // Bumped so that an off-main-thread refresh whose texts were worked out earlier sees a newer
    // one and redoes its work.
    ++refresh_generation;
    // Shell errors are dropped: the other texts are still set.
    for (const auto& [entry, text] : menu_texts(**handles, language, active))
        shell.set_menu_item_text(entry, text);
    shell.set_tray_tooltip((*handles)->tray_icon, tooltip_text(shell, state));
}

// Gives up after three rounds even if newer refreshes keep coming.
void refresh_tray_off_main_thread(Shell& shell, TivoloState& state) {
    // A few rounds at most: a newer refresh on the main thread is rare.
    for (int round = 0; round < 3; ++round) {
        const std::string language = state.language->get();
        const bool active = state.active->load();

        std::vector<TextChange> texts;
        EntryHandle tray_icon = 0;
        std::string tooltip;
        std::uint64_t mine = 0;
        {
            auto handles = tray_handles().lock();
            if (!*handles) return;
            // The generation, the menu texts and the tooltip are all taken under the same lock, so
            // the number belongs to exactly these texts.
            mine = ++refresh_generation;
            texts = menu_texts(**handles, language, active);
            tray_icon = (*handles)->tray_icon;
            tooltip = tooltip_text(shell, state);
        }
        for (const auto& [entry, text] : texts) shell.set_menu_item_text(entry, text);
        shell.set_tray_tooltip(tray_icon, tooltip);
        // An unchanged counter means no refresh was worked out after this one, so the texts just
        // applied are the newest.
        if (refresh_generation.load() == mine) return;
    }
}

void tray_refresh_loop(Shell& shell) {
    for (;;) {
        shell.clock().sleep_for(std::chrono::seconds(20));
        // The state is looked up again each round, and the program ends if none is registered.
        auto state = require_app_state(shell);
        refresh_tray_off_main_thread(shell, *state);
    }
}

}  // namespace wempo
