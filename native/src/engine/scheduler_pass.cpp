/*
 * Runs one scheduler pass. It checks whether reminders run, then handles a start or
 * do-not-disturb, then the pause tests, and then walks the reminder table and shows each due card,
 * followed by the one-time popups whose time has come. Countdowns live in last_shown_ as monotonic
 * times, and rebuild_next_due publishes them in the shared next_due cell as wall-clock start and
 * interval pairs. Holds are asked once for the pass and again through held_before_card just before
 * each card, so a hold that comes while a card is up ends the round. A card blocks the pass for
 * its whole display, so the pass works on a copy of the table and takes the snooze locks only
 * briefly.
 */
#include "engine/scheduler_pass.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "core/day_stats.h"
#include "core/work_hours.h"
#include "engine/popup_window.h"
#include "engine/start_signal.h"

namespace wempo {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// How long the pass's answer to the pause tests stands for its first card:
// less than one step of the wait for the gap, so a card that waited at all
// (for the gap, or for another popup's turn) asks again.
constexpr Millis kFreshAnswer{100};

// Caps the product at kMaxU64 instead of wrapping, so an interval of kMaxU64/2 seconds times 1000
// gives kMaxU64. A zero b skips the division.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kMaxU64 / b ? kMaxU64 : a * b;
}

// Whole units from `from` to `to`, 0 when `to` is earlier.
template <class Unit>
std::uint64_t whole_since(MonoTime from, MonoTime to) {
    // Keeps a negative span away from the unsigned cast.
    if (to <= from) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Unit>(to - from).count());
}

}  // namespace

// Turns each monotonic start into wall milliseconds by subtracting the time elapsed since it from
// the wall time now. For example, a wall time of 1,000,000 ms and a start 4,500 ms ago give a
// start of 995,500 and, for a 60 s interval, 60,000 ms.
void rebuild_next_due(Clock& clock, const LastShown& last_shown, const ReminderTable& table) {
    std::uint64_t wall_ms = unix_millis(clock.unix_time_now());
    DueTable due;
    for (const auto& [key, reminder] : table) {
        if (!reminder.enabled) continue;
        auto shown = last_shown.find(key);
        // A reminder with no countdown gets no entry; walk treats it as due.
        if (shown == last_shown.end()) continue;
        std::uint64_t elapsed = whole_since<Millis>(shown->second, clock.monotonic_now());
        // Clamped to 0 so that a span longer than the wall time since the epoch cannot wrap.
        std::uint64_t start = wall_ms >= elapsed ? wall_ms - elapsed : 0;
        due.emplace(key, DueEntry{start, saturating_mul(reminder.interval_secs, 1000)});
    }
    next_due().set(std::move(due));
}

ReminderScheduler::ReminderScheduler(Shell& shell, std::shared_ptr<TivoloState> state, PauseProbes probes)
    : shell_(shell), clock_(shell.clock()), state_(std::move(state)), probes_(std::move(probes)) {}

PassOutcome ReminderScheduler::tick() {
    clock_.sleep_for(Millis{1000});
    return pass();
}

PassOutcome ReminderScheduler::step() {
    // Only a pass that found reminders stopped makes the next step wait for a start. stopped_
    // starts false, so the first step ticks at once.
    if (stopped_) wait_until_started(*state_);
    const PassOutcome outcome = tick();
    stopped_ = outcome == PassOutcome::Stopped;
    return outcome;
}

// True from the first running pass after a stop until the restart clears it, or while a start
// request is set. While it holds, next_due is not rebuilt from the old countdowns.
bool ReminderScheduler::start_pending() const { return start_seen_ || state_->restart_timers->load(); }

void ReminderScheduler::restart_countdowns(MonoTime at, bool publish) {
    // The reminders lock is held for the whole reset, as rebuild_next_due requires. Every key,
    // enabled or not, gets the same start.
    auto table = state_->reminders->lock();
    for (const auto& entry : *table) last_shown_[entry.first] = at;
    if (publish) rebuild_next_due(clock_, last_shown_, *table);
}

bool ReminderScheduler::do_not_disturb() {
    std::optional<Deadline> dnd = state_->dnd_until->get();
    return dnd && !has_come(*dnd, clock_);
}

bool ReminderScheduler::away() {
    // With 5 idle minutes the limit is 300 s: an idle time of 299 is not away, 300 is. Without an
    // idle probe the idle time is 0, so the user counts as away only when the limit is 0.
    const std::uint64_t limit = saturating_mul(state_->idle_minutes->get(), 60);
    const std::uint64_t idle = probes_.idle_seconds ? probes_.idle_seconds(limit) : 0;
    return idle >= limit;
}

bool ReminderScheduler::paused() {
    if (state_->idle_pause->load() && away()) return true;
    // A missing fullscreen probe counts as not busy.
    if (state_->fullscreen_pause->load() && probes_.is_fullscreen_or_busy && probes_.is_fullscreen_or_busy())
        return true;
    return held_by_work_hours(*state_, clock_.unix_time_now());
}

ReminderScheduler::Hold ReminderScheduler::held_before_card() {
    // For the first card of a pass asked within 100 ms of the pass's answer, the tests are
    // skipped. A card asked at t+40 ms gets None at once; one asked at t+150 ms, after a gap step,
    // runs the tests again.
    if (!card_in_pass_ && clock_.monotonic_now() - answered_at_ < kFreshAnswer) return Hold::None;
    if (do_not_disturb()) {
        restart_countdowns(clock_.monotonic_now(), false);
        return Hold::DoNotDisturb;
    }
    if (paused()) {
        restart_countdowns(clock_.monotonic_now(), true);
        return Hold::Paused;
    }
    return Hold::None;
}

PassOutcome ReminderScheduler::outcome_of(Hold hold) {
    // Only called with a hold other than None.
    return hold == Hold::DoNotDisturb ? PassOutcome::DoNotDisturb : PassOutcome::Paused;
}

PassOutcome ReminderScheduler::pass() {
    if (!state_->active->load()) {
        // An empty next_due shows that no countdown runs. Clearing saw_running_ makes the next
        // running pass count as a start.
        next_due().set(std::nullopt);
        saw_running_ = false;
        return PassOutcome::Stopped;
    }
    // The starters set `active` before `restart_timers`; a pass that falls
    // between the two stores must not walk the countdowns from before the stop.
    if (!saw_running_) {
        saw_running_ = true;
        start_seen_ = true;
    }

    // Rebuilt every pass, so table edits (new, disabled or retimed reminders) reach next_due.
    if (!start_pending()) {
        auto table = state_->reminders->lock();
        rebuild_next_due(clock_, last_shown_, *table);
    }

    // Asked before a start is taken, so a start during do-not-disturb stays pending while the
    // countdowns keep being reset.
    if (do_not_disturb()) {
        restart_countdowns(clock_.monotonic_now(), false);
        return PassOutcome::DoNotDisturb;
    }

    const MonoTime pass_time = clock_.monotonic_now();
    pass_wall_ = clock_.unix_time_now();

    // exchange clears the request, so it restarts only once. A start ends the pass without cards,
    // so nothing fires right at a start.
    bool requested = state_->restart_timers->exchange(false);
    if (requested || start_seen_) {
        start_seen_ = false;
        restart_countdowns(pass_time, true);
        return PassOutcome::Restarted;
    }

    if (paused()) {
        restart_countdowns(pass_time, true);
        return PassOutcome::Paused;
    }

    // A start that landed during the pause tests restarts now rather than
    // walk the countdowns from before it.
    if (state_->restart_timers->exchange(false)) {
        restart_countdowns(pass_time, true);
        return PassOutcome::Restarted;
    }

    // Stamps the hold-free answer for held_before_card; card_in_pass_ false marks the next card as
    // the pass's first.
    answered_at_ = clock_.monotonic_now();
    card_in_pass_ = false;
    Hold hold = walk(pass_time);
    // One-time popups come only after a walk that ended without a hold.
    if (hold == Hold::None) hold = show_snoozed_once();
    return hold == Hold::None ? PassOutcome::Walked : outcome_of(hold);
}

ReminderScheduler::Hold ReminderScheduler::walk(MonoTime pass_time) {
    // A copy keeps the `reminders` lock short while popups are up.
    ReminderTable table = state_->reminders->get();
    for (const auto& [key, reminder] : table) {
        // A stop or a start that came during an earlier card ends the walk; the next pass deals
        // with it.
        if (!state_->active->load() || state_->restart_timers->load()) break;
        if (!reminder.enabled) continue;

        std::optional<Deadline> snooze_ran_out;
        {
            auto snoozed = state_->snoozed_until->lock();
            auto it = snoozed->find(key);
            if (it != snoozed->end()) {
                // A snooze still running skips the reminder even past its interval; one that ran
                // out makes it due whatever the interval.
                if (!has_come(it->second, pass_time, pass_wall_)) continue;
                snooze_ran_out = it->second;
            }
        }

        auto shown = last_shown_.find(key);
        // Counted in whole seconds: with an interval of 60, 59.9 s is 59 and not due, while 60.0 s
        // is due.
        bool due = snooze_ran_out || shown == last_shown_.end() ||
                   whole_since<std::chrono::seconds>(shown->second, pass_time) >= reminder.interval_secs;
        if (!due) continue;
        if (Hold hold = fire(key, reminder, pass_time, snooze_ran_out); hold != Hold::None) return hold;
    }
    return Hold::None;
}

void ReminderScheduler::drop_run_out_snooze(const std::string& key, const Deadline& ran_out) {
    auto snoozed = state_->snoozed_until->lock();
    auto it = snoozed->find(key);
    // Erased only while it still holds the same deadline, so a snooze set anew while the card
    // waited stays.
    if (it != snoozed->end() && it->second == ran_out) snoozed->erase(it);
}

ReminderScheduler::Hold ReminderScheduler::fire(const std::string& key, const Reminder& reminder,
                                                MonoTime pass_time,
                                                const std::optional<Deadline>& snooze_ran_out) {
    // A card given up in the gap still restarts its interval from the pass time.
    last_shown_[key] = pass_time;

    std::string title;
    std::string subtitle;
    // Custom text is used only when both parts are set. Otherwise a variant is picked by wall
    // seconds modulo the count: 3 variants at second 1,000,001 give index 2. With neither, both
    // texts stay empty.
    if (reminder.custom_title && reminder.custom_subtitle) {
        title = *reminder.custom_title;
        subtitle = *reminder.custom_subtitle;
    } else if (!reminder.messages.empty()) {
        auto secs =
            std::chrono::duration_cast<std::chrono::seconds>(clock_.unix_time_now().time_since_epoch());
        std::uint64_t wall_secs = secs.count() < 0 ? 0 : static_cast<std::uint64_t>(secs.count());
        const MessageVariant& variant = reminder.messages[wall_secs % reminder.messages.size()];
        const MessageText& text = variant.in(language_of(state_->language->get()));
        title = text.title;
        subtitle = text.subtitle;
    }

    Hold hold = Hold::None;
    bool asked = false;
    // The card counts on the day it appeared, also when it ends past midnight.
    WallTime shown_at = clock_.unix_time_now();
    // The lambda runs inside show_popup_window after the gap: it moves shown_at to the real
    // display time and drops the run-out snooze only for a card that will show.
    show_popup_window(shell_, key, title, subtitle, read_scheduler_popup_look(*state_),
                      state_->popup_dismissed, state_->active, [&] {
                          asked = true;
                          shown_at = clock_.unix_time_now();
                          hold = held_before_card();
                          if (hold == Hold::None && snooze_ran_out) drop_run_out_snooze(key, *snooze_ran_out);
                          return hold == Hold::None;
                      });
    // Set even for a held or given-up card, so a later card in this pass asks the holds again.
    card_in_pass_ = true;
    // A card held back keeps its run-out snooze for the walk after the hold.
    if (hold != Hold::None) return hold;
    // One given up before the question (stopped in the gap) drops it all the same.
    if (!asked && snooze_ran_out) drop_run_out_snooze(key, *snooze_ran_out);

    // Counted as done only while reminders still run and popup_dismissed is unset.
    if (state_->active->load() && !state_->popup_dismissed->load())
        record_stat(state_->tracking, "done", key, state_->tracking_path, clock_, shown_at);
    return Hold::None;
}

ReminderScheduler::Hold ReminderScheduler::show_snoozed_once() {
    std::vector<SnoozedOnce> taken;
    {
        // stable_partition moves the due entries to the front in their order, so they leave the
        // list without the lock being held during popups.
        auto list = state_->snoozed_once->lock();
        const MonoTime steady = clock_.monotonic_now();
        const WallTime wall = clock_.unix_time_now();
        auto rest = std::stable_partition(list->begin(), list->end(), [&](const SnoozedOnce& entry) {
            return has_come(entry.due, steady, wall);
        });
        taken.assign(std::make_move_iterator(list->begin()), std::make_move_iterator(rest));
        list->erase(list->begin(), rest);
    }
    if (taken.empty()) return Hold::None;

    // Read once, so all of this pass's one-time popups look the same.
    const PopupLook look = read_scheduler_popup_look(*state_);
    for (auto entry = taken.begin(); entry != taken.end(); ++entry) {
        // Unlike on a hold, the taken entries are not put back.
        if (!state_->active->load()) return Hold::None;  // the rest are dropped
        Hold hold = Hold::None;
        show_popup_window(shell_, "once", entry->title, entry->subtitle, look, state_->popup_dismissed,
                          state_->active, [&] {
                              hold = held_before_card();
                              return hold == Hold::None;
                          });
        card_in_pass_ = true;
        if (hold != Hold::None) {
            // This one and the rest wait, in their order, until reminders run again.
            auto list = state_->snoozed_once->lock();
            // Put back at the front, ahead of the entries that stayed or arrived meanwhile.
            list->insert(list->begin(), std::make_move_iterator(entry), std::make_move_iterator(taken.end()));
            return hold;
        }
    }
    return Hold::None;
}

}  // namespace wempo
