#pragma once
// The one shared state of the program and the process-wide tables beside it.
//
// Lock order, wherever two locks are held at once:
//   1. save_settings: `reminders` for its whole run; inside it `popup_duration`,
//      `popup_position`, `snooze_duration`, `schedule` one at a time; then
//      `popup_size`, `idle_minutes`, `language`, `sound_volume` held together
//      (taken in that order, released in reverse); then `settings_path`.
//      No caller may hold a settings cell when it calls save_settings.
//   2. The scheduler holds `reminders` while it publishes `next_due`.
//   3. refresh_tray holds `tray_handles` while it takes `language`,
//      `dnd_until`, `schedule`, `next_due` and `reminders` one after another.
//   4. show_popup_window holds `popup_lock` and takes `last_popup_hidden`;
//      the scheduler's question before each card runs inside `popup_lock`
//      too (`dnd_until`, `idle_minutes`, `schedule`, `reminders` →
//      `next_due`, `snoozed_until`). Nothing waits for `popup_lock` holding
//      a cell.
// Everything else takes one lock at a time.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell.h"
#include "core/clock.h"
#include "core/deadline.h"
#include "core/language.h"
#include "core/records.h"

namespace wempo {

struct MessageText {
    std::string title;
    std::string subtitle;

    bool operator==(const MessageText&) const = default;
};

// One message variant: its title and subtitle in each language.
using MessageVariant = Translated<MessageText>;

struct Reminder {
    std::vector<MessageVariant> messages;
    std::optional<std::string> custom_title;
    std::optional<std::string> custom_subtitle;
    std::uint64_t interval_secs = 0;
    bool enabled = false;

    bool operator==(const Reminder&) const = default;
};

// Keyed by reminder key; nothing may rely on the iteration order.
using ReminderTable = std::map<std::string, Reminder>;

struct Schedule {
    std::string start;
    std::string end;
    std::vector<bool> days;
    bool enabled = false;

    bool operator==(const Schedule&) const = default;
};

Schedule default_schedule();

struct SnoozedOnce {
    std::string title;
    std::string subtitle;
    Deadline due;
};

// The program's whole shared state. Tivolo is the program's earlier name, which
// the data-folder move and the page commands (start_tivolo, stop_tivolo) still
// carry; the state keeps it so the names line up.
struct TivoloState {
    Flag active;
    Flag restart_timers;
    Cell<ReminderTable> reminders;
    Cell<std::uint64_t> popup_duration;
    Cell<std::string> popup_position;
    Cell<std::string> popup_size;
    Cell<std::filesystem::path> settings_path;
    Flag sound_enabled;
    Flag dark_mode;
    Cell<std::optional<Deadline>> dnd_until;
    Flag popup_dismissed;
    Cell<TrackingData> tracking;
    Cell<std::filesystem::path> tracking_path;
    Cell<std::uint64_t> snooze_duration;
    Cell<std::map<std::string, Deadline>> snoozed_until;
    Cell<std::vector<SnoozedOnce>> snoozed_once;
    Flag idle_pause;
    Cell<std::uint64_t> idle_minutes;
    Flag fullscreen_pause;
    Cell<std::string> language;
    Cell<double> sound_volume;
    Flag outside_active;
    Cell<Schedule> schedule;
};

// The start values of the reminder table and of every stored setting; the
// defaults here are the ones a fresh installation starts with.
struct InitialSettings {
    ReminderTable reminders;
    std::uint64_t popup_duration = 5;
    std::string popup_position = "top-right";
    std::string popup_size = "medium";
    bool sound_enabled = false;
    bool dark_mode = false;
    std::uint64_t snooze_duration = 5;
    bool idle_pause = false;
    std::uint64_t idle_minutes = 5;
    bool fullscreen_pause = false;
    std::string language = "nl";
    double sound_volume = 0.5;
    Schedule schedule = default_schedule();

    bool operator==(const InitialSettings&) const = default;
};

// A state whose setting cells hold `start`; every other cell starts empty
// (not running, no do-not-disturb, no snoozes, no file paths, no statistics).
std::shared_ptr<TivoloState> make_state(InitialSettings start);

// make_state with the defaults and an empty reminder table; start-up fills it in.
std::shared_ptr<TivoloState> make_default_state();

// (start of the current countdown in Unix ms, length of the countdown in ms)
using DueEntry = std::pair<std::uint64_t, std::uint64_t>;
using DueTable = std::map<std::string, DueEntry>;

// Process-wide tables. None is persisted; each starts empty.
Guarded<std::optional<DueTable>>& next_due();
// none until the first popup counted as done
Guarded<std::optional<std::map<std::string, std::uint64_t>>>& last_done_ms();
std::mutex& popup_lock();
Guarded<std::optional<MonoTime>>& last_popup_hidden();
// When the latest popup appeared, by the wall clock: the day its snooze or
// close button counts on.
Guarded<std::optional<WallTime>>& last_popup_shown();

// Puts every process-wide table back to empty (tests only; the program never
// needs it).
void reset_process_tables();

}  // namespace wempo
