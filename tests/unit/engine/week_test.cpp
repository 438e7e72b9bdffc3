// Seven virtual days of reminders with the user snoozing, skipping, stopping,
// going away and asking for quiet at random (seeded) moments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "core/state.h"
#include "engine/scheduler_pass.h"
#include "scheduler_test_fixture.h"

namespace wempo {
namespace {

using testing::make_reminder;
using testing::ms_between;

// One popup as the user saw it.
struct Seen {
    // The popup's type, taken from the data script sent before the window is shown; "once" marks a
    // one-off snooze rather than a reminder key.
    std::string type;
    // The day label current when the popup was shown, used to group the expected done counts.
    std::string day;
    MonoTime shown;
    MonoTime hidden;
    bool cut = false;  // dismissed or stopped while on screen
};

class WeekShell : public testing::FakeShell {
public:
    // Keeps the type from the popup data script so the next show_window can record it, since
    // showing the window carries no type of its own.
    void run_window_script(const std::string& label, const std::string& script) override {
        if (auto data = testing::TimedShell::popup_data_of(script)) pending_type = data->at("type");
        FakeShell::run_window_script(label, script);
    }
    // Each show of the popup window starts a new Seen at the manual clock's time; hidden is filled
    // in later.
    void show_window(const std::string& label) override {
        if (label == "popup") {
            visible = true;
            seen.push_back({pending_type, today, manual_clock.monotonic_now(), {}, false});
        }
        FakeShell::show_window(label);
    }
    // Only a hide while visible closes the last Seen, so a repeated hide does not overwrite its
    // hidden time.
    void hide_window(const std::string& label) override {
        if (label == "popup" && visible) {
            visible = false;
            seen.back().hidden = manual_clock.monotonic_now();
        }
        FakeShell::hide_window(label);
    }

    bool visible = false;
    std::string pending_type;
    std::string today;
    std::vector<Seen> seen;
};

TEST(SimulatedWeek, DoneCountsMatchFullPopupsAndPopupsNeverCrowd) {
    reset_process_tables();
    WeekShell shell;
    auto state = make_default_state();
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::filesystem::path dir = base / ("wempo-week-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    state->tracking_path->set(dir / "tracking.json");

    // A fixed seed makes every run take the same random path, so a failure repeats.
    std::mt19937 rng(20260601);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    ReminderTable table;
    // Eleven reminders, each with an interval of 60 times a draw between 5 and 45, e.g. a draw of
    // 20 gives 1200.
    for (int i = 0; i < 11; ++i) table["r" + std::to_string(i)] = make_reminder(60 * between(5, 45));
    state->reminders->set(table);

    std::uint64_t idle = 0;
    // The first probe reports the loop's idle value, 3600 during an idle spell and 0 otherwise;
    // the second probe always answers false.
    PauseProbes probes{[&](std::uint64_t) { return idle; }, [] { return false; }};
    state->idle_pause->store(true);
    ReminderScheduler scheduler(shell, state, probes);

    // The user's hand on the popup: snooze, skip or stop while it is up.
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // Runs on each sleep of the manual clock. With a 1% chance it acts on a visible popup not
        // already cut, so each popup is cut at most once.
        if (!shell.visible || shell.seen.back().cut || !chance(0.01)) return;
        Seen& current = shell.seen.back();
        // A draw of 0 snoozes, 1 and 2 only dismiss, and 3 switches reminders off without
        // dismissing.
        int what = between(0, 3);
        current.cut = true;
        if (what == 3) {
            state->active->store(false);
            return;
        }
        state->popup_dismissed->store(true);
        if (what == 0) {
            Deadline end = shell.manual_clock.deadline_in(std::chrono::minutes(between(1, 15)));
            // A one-off popup is snoozed into the once list; a reminder's snooze is keyed by its
            // type.
            if (current.type == "once")
                state->snoozed_once->with([&](auto& l) { l.push_back({"Again", "later", end}); });
            else
                state->snoozed_until->with([&](auto& m) { m[current.type] = end; });
        }
    });

    const auto start = shell.manual_clock.monotonic_now();
    const auto week = std::chrono::hours(24 * 7);
    MonoTime dnd_end{}, idle_end{}, outside_end{};
    MonoTime work_start{}, work_end{}, resume_at{};
    int day = -1;
    // Runs until seven days of manual clock time have passed since start.
    while (shell.manual_clock.monotonic_now() - start < week) {
        MonoTime now = shell.manual_clock.monotonic_now();
        // Whole days since start, e.g. 30 hours gives day 1.
        int today = static_cast<int>((now - start) / std::chrono::hours(24));
        if (today != day) {  // what the settings page reports each day
            day = today;
            shell.today = "day-" + std::to_string(day);
            state->tracking->with([&](TrackingData& t) { t.today = shell.today; });
            // Each day gets a new popup duration drawn from 0 to 10.
            state->popup_duration->set(between(0, 10));
            MonoTime midnight = start + std::chrono::hours(24 * day);
            // Work starts between 8:00 and 9:00 and ends between 17:00 and 18:00 of the virtual
            // day.
            work_start = midnight + std::chrono::hours(8) + std::chrono::minutes(between(0, 60));
            work_end = midnight + std::chrono::hours(17) + std::chrono::minutes(between(0, 60));
        }
        // A working day: reminders on in the morning, off in the evening.
        if (now >= work_start && now < work_start + std::chrono::seconds(1)) {
            state->active->store(true);
            state->restart_timers->store(true);
        }
        // Start, end and resume each match a one-second window rather than an exact time, because
        // a pass may land anywhere within that second.
        if (now >= work_end && now < work_end + std::chrono::seconds(1)) state->active->store(false);
        // A short stop resumes only before work_end, so it never switches reminders back on after
        // the evening stop.
        if (now >= resume_at && now < resume_at + std::chrono::seconds(1) && now < work_end) {
            state->active->store(true);
            state->restart_timers->store(true);
        }
        // The world between two passes, about once an hour of the day.
        if (now >= work_start && now < work_end && chance(1.0 / 3600)) {
            // Cases 0–1 and 5–6 take two of the seven draws each, so short stops and once-snoozes
            // are twice as likely as do-not-disturb, idle or outside.
            switch (between(0, 6)) {
                case 0:
                case 1:  // a short stop
                    state->active->store(false);
                    resume_at = now + std::chrono::minutes(between(1, 30));
                    break;
                case 2:
                    dnd_end = now + std::chrono::minutes(between(5, 90));
                    state->dnd_until->set(shell.manual_clock.deadline_in(dnd_end - now));
                    break;
                case 3:
                    idle_end = now + std::chrono::minutes(between(5, 60));
                    break;
                case 4:
                    outside_end = now + std::chrono::minutes(between(5, 60));
                    break;
                case 5:
                case 6:
                    state->snoozed_once->with([&](auto& l) {
                        l.push_back({"Call", "back",
                                     shell.manual_clock.deadline_in(std::chrono::minutes(between(1, 30)))});
                    });
                    break;
            }
        }
        // Idle and outside are levels, applied again on every pass until their end time passes.
        idle = now < idle_end ? 3600 : 0;
        state->outside_active->store(now < outside_end);
        scheduler.tick();
    }
    shell.manual_clock.set_on_sleep(nullptr);

    // Every popup that ran its full time is counted once, under its day.
    std::map<std::string, std::map<std::string, std::uint32_t>> expected;
    std::size_t once_popups = 0, cut = 0;
    for (const Seen& s : shell.seen) {
        if (s.type == "once") ++once_popups;
        if (s.cut) ++cut;
        // Cut popups and one-off popups never count as done; every other popup adds one under its
        // day and type.
        if (!s.cut && s.type != "once") ++expected[s.day][s.type];
    }
    std::map<std::string, std::map<std::string, std::uint32_t>> counted;
    // Only the done counts are compared, flattened into the same shape as expected.
    for (const auto& [d, stats] : state->tracking->get().days)
        for (const auto& [key, n] : stats.done) counted[d][key] = n;
    EXPECT_EQ(counted, expected);

    // One popup at a time, at least 5 s after the one before.
    ASSERT_FALSE(shell.seen.empty());
    for (std::size_t i = 0; i < shell.seen.size(); ++i) {
        EXPECT_GE(shell.seen[i].hidden, shell.seen[i].shown) << i;
        if (i == 0) continue;
        // The gap runs from the previous hide to this show, so it also proves that no two popups
        // overlap.
        EXPECT_GE(ms_between(shell.seen[i - 1].hidden, shell.seen[i].shown), 5000) << i;
    }

    // The week really exercised what it claims to.
    EXPECT_GT(shell.seen.size(), 300u);
    EXPECT_GT(cut, 10u);
    EXPECT_GT(once_popups, 10u);
    std::filesystem::remove_all(dir);
    reset_process_tables();
}

}  // namespace
}  // namespace wempo
