/*
 * Gives each scheduler test a fixture with its own state, a fake shell whose clock the test moves
 * by hand, and a temporary directory that holds the tracking file and is removed afterwards.
 * `make_scheduler` wires two pause probes to atomic fields of the fixture, so a test changes
 * `idle_seconds` or `fullscreen` between ticks and the scheduler sees the new value on its next
 * probe call. `add` and `start` fill the reminder table and switch the scheduler on through the
 * state's cells. The remaining helpers turn a steady time into a deadline, end every pause
 * condition at once, tick until enough popups exist, and read today's done count back from
 * tracking.
 */
#pragma once
// A scheduler over a fresh state, a recording shell in virtual time and pause
// probes the test sets by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "core/state.h"
#include "engine/scheduler_pass.h"
#include "popup_test_shell.h"

namespace wempo::testing {

// Builds an interval reminder with `variants` message variants, each holding two strings per
// language suffixed with the variant's index (variants = 2 gives "nl t0" and "nl t1"), so a test
// can tell which variant was shown.
inline Reminder make_reminder(std::uint64_t interval_secs, bool enabled = true, int variants = 1) {
    Reminder r;
    r.interval_secs = interval_secs;
    r.enabled = enabled;
    for (int i = 0; i < variants; ++i) {
        std::string n = std::to_string(i);
        r.messages.push_back(MessageVariant{.dutch = {"nl t" + n, "nl s" + n},
                                            .english = {"en t" + n, "en s" + n},
                                            .spanish = {"es t" + n, "es s" + n}});
    }
    return r;
}

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_tables();
        // The counter is shared by every test in the process and is paired with the process id, so
        // successive tests, and test processes running side by side, each get a directory of their
        // own.
        static std::atomic<int> serial{0};
        dir = std::filesystem::temp_directory_path() /
              ("wempo-engine-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(dir);
        // The tracking file lives inside the per-test directory, so TearDown's removal also
        // deletes whatever the scheduler wrote.
        state->tracking_path->set(dir / "tracking.json");
        state->popup_duration->set(1);
    }
    void TearDown() override {
        // The process tables are reset on both ends, so no test starts from, or leaves behind,
        // entries made by another.
        reset_process_tables();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing inside TearDown.
        std::filesystem::remove_all(dir, ec);
    }

    ReminderScheduler make_scheduler() {
        // Each probe counts its calls and, for idleness, records the limit it was asked about,
        // then returns the fixture's current value, so tests can assert both what was probed and
        // how often.
        PauseProbes probes{[this](std::uint64_t away_limit_seconds) {
                               ++idle_calls;
                               idle_limit_asked = away_limit_seconds;
                               return idle_seconds.load();
                           },
                           [this] {
                               ++fullscreen_calls;
                               return fullscreen.load();
                           }};
        return ReminderScheduler(shell, state, probes);
    }

    void add(const std::string& key, Reminder r) {
        state->reminders->with([&](ReminderTable& t) { t[key] = r; });
    }

    void start() {
        state->active->store(true);
        state->restart_timers->store(true);
    }

    MonoTime now() { return shell.manual_clock.monotonic_now(); }

    // The deadline at steady time `t`, with the wall clock as far ahead as `t` is.
    Deadline deadline_at(MonoTime t) { return shell.manual_clock.deadline_in(t - now()); }

    // A fresh state with both pause switches on (away after 5 minutes),
    // nothing holding yet, and cards shown for `popup_seconds`.
    void fresh_state_with_pauses(int popup_seconds) {
        // A new state comes with default cells, so the tracking path and the popup duration must
        // be set again after it is replaced.
        reset_process_tables();
        shell.clear_stamps();
        state = make_default_state();
        state->tracking_path->set(dir / "tracking.json");
        state->popup_duration->set(popup_seconds);
        state->fullscreen_pause->store(true);
        state->idle_pause->store(true);
        state->idle_minutes->set(5);
        // The probe values are cleared too, so nothing carried over from before counts as a pause.
        idle_seconds = 0;
        fullscreen = false;
    }

    // Ends every kind of hold at once; returns when.
    MonoTime end_every_hold() {
        fullscreen = false;
        idle_seconds = 0;
        state->outside_active->store(false);
        state->dnd_until->set(std::nullopt);
        return now();
    }

    // Ticks until `count` popups have been prepared or `limit` passes ran.
    void tick_until_popups(ReminderScheduler& s, std::size_t count, int limit = 100000) {
        // The `limit` bound stops the loop from spinning forever when the expected popups never
        // come; callers then check the count themselves.
        for (int i = 0; i < limit && shell.prepared_types().size() < count; ++i) s.tick();
    }

    // Returns 0 both when today has no tracking entry yet and when the key was never marked done.
    std::uint32_t done_count(const std::string& key) {
        auto tracking = state->tracking->get();
        auto day = tracking.days.find(tracking.today);
        if (day == tracking.days.end()) return 0;
        auto it = day->second.done.find(key);
        return it == day->second.done.end() ? 0 : it->second;
    }

    TimedShell shell;
    std::shared_ptr<TivoloState> state = make_default_state();
    std::atomic<std::uint64_t> idle_seconds{0};
    std::atomic<int> idle_calls{0};
    std::atomic<std::uint64_t> idle_limit_asked{0};
    std::atomic<bool> fullscreen{false};
    std::atomic<int> fullscreen_calls{0};
    std::filesystem::path dir;
};

// Truncates toward zero to whole seconds, so 1.9 s between the two times reads as 1.
inline std::int64_t secs_between(MonoTime from, MonoTime to) {
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

}  // namespace wempo::testing
