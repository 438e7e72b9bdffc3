#pragma once
// One pass of the reminder clock, callable on its own so that tests can drive
// the scheduler step by step in virtual time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/shell.h"
#include "core/state.h"
#include "engine/popup_window.h"
#include "engine/scheduler.h"

namespace wempo {

// The two pause tests, injectable so that tests never ask the desktop. The
// idle time is asked with the away limit in seconds (see platform.h).
struct PauseProbes {
    std::function<std::uint64_t(std::uint64_t away_limit_seconds)> idle_seconds;
    std::function<bool()> is_fullscreen_or_busy;
};

// The probes that ask the operating system.
PauseProbes platform_pause_probes();

// Reminder key -> the moment from which that reminder's interval runs.
using LastShown = std::map<std::string, MonoTime>;

// Replaces `next_due` with one countdown for each enabled reminder that has a
// `last_shown` entry. The caller holds the `reminders` lock; `next_due` is
// taken inside it.
void rebuild_next_due(Clock& clock, const LastShown& last_shown, const ReminderTable& table);

// The six popup settings as the scheduler reads them before its popups, one
// cell at a time: duration, sound, volume, dark look, position, size.
template <class Cells>
PopupLook read_scheduler_popup_look(const Cells& cells) {
    PopupLook look;
    look.duration_secs = cells.popup_duration->get();
    look.sound_on = cells.sound_enabled->load();
    look.sound_volume = cells.sound_volume->get();
    look.dark = cells.dark_mode->load();
    look.position = cells.popup_position->get();
    look.size = cells.popup_size->get();
    return look;
}

enum class PassOutcome {
    Stopped,       // reminders are not running
    DoNotDisturb,  // every countdown restarted, nothing published (also
                   // when it came within the round, before one of its cards)
    Restarted,     // a start: every countdown restarted and published
    Paused,        // idle, full screen or outside the work hours (also one that
                   // came within the round, before one of its cards)
    Walked,        // the table was walked (popups may have been shown)
};

class ReminderScheduler {
public:
    ReminderScheduler(Shell& shell, std::shared_ptr<TivoloState> state, PauseProbes probes);

    // Sleeps one second, then makes one pass.
    PassOutcome tick();
    // One pass without the leading sleep.
    PassOutcome pass();
    // The thread's loop body: a tick, except that after a pass that found
    // reminders stopped it first waits for them to start.
    PassOutcome step();

    const LastShown& last_shown() const { return last_shown_; }

private:
    // What holds reminders back, asked in the pass's order.
    enum class Hold { None, DoNotDisturb, Paused };

    void restart_countdowns(MonoTime at, bool publish);
    bool start_pending() const;
    bool do_not_disturb();
    bool away();
    bool paused();
    // Asked just before each card is shown, once the gap after the last card
    // has passed: a hold that came meanwhile (while a card was up, or during
    // the gap) restarts every countdown, as a held pass does, and the round
    // ends there. For a first card that did not wait, the pass's own answer
    // stands.
    Hold held_before_card();
    Hold walk(MonoTime pass_time);
    // Shows one reminder's card unless a hold comes first. A snooze that ran
    // out for it is dropped as the card is shown; a held card keeps it.
    Hold fire(const std::string& key, const Reminder& reminder, MonoTime pass_time,
              const std::optional<Deadline>& snooze_ran_out);
    void drop_run_out_snooze(const std::string& key, const Deadline& ran_out);
    Hold show_snoozed_once();
    static PassOutcome outcome_of(Hold hold);

    Shell& shell_;
    Clock& clock_;
    std::shared_ptr<TivoloState> state_;
    PauseProbes probes_;
    LastShown last_shown_;
    // A pass that finds reminders running after one that found them stopped
    // treats it as a start even before `restart_timers` is seen.
    bool saw_running_ = false;
    bool start_seen_ = false;
    bool stopped_ = false;
    // A card was shown (or tried) in this pass.
    bool card_in_pass_ = false;
    // When the pass last found nothing holding reminders back.
    MonoTime answered_at_{};
    // The wall clock at the pass time, against which snoozes end.
    WallTime pass_wall_{};
};

}  // namespace wempo
