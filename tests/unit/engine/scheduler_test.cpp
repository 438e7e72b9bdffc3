/*
 * Tests the scheduler pass through the SchedulerTest fixture: each s.tick() runs one pass on the
 * manual clock, first sleeping a virtual second. A pass can stop, restart the countdowns, hold for
 * do-not-disturb, pause, or walk the reminders and show the due ones. Tests steer passes through
 * shared state cells and fixture variables for idle time and full-screen. They read results from
 * the shell's stamps, the published next_due table, last_shown and the tracking data. Countdowns
 * and gaps run on the steady clock, while snoozes, do-not-disturb, work hours, day counting and
 * text variants use the wall clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/state.h"
#include "engine/scheduler_pass.h"
#include "engine/start_signal.h"
#include "scheduler_test_fixture.h"
#include "time_zone.h"

namespace wempo {
namespace {

using testing::make_reminder;
using testing::ms_between;
using testing::SchedulerTest;

using Scheduler = SchedulerTest;

// A stop followed by a start must not fire countdowns that ran out during the stop. The first pass
// after the start restarts them all from that moment, so a comes about 60 s and b about 90 s
// later, and disabled c never comes.
TEST_F(Scheduler, AStartFiresNothingAtOnce) {
    // Whether the starter's second store (restart_timers) has landed when
    // the first pass after the start runs.
    for (bool restart_stored : {true, false}) {
        SCOPED_TRACE(restart_stored ? "restart stored" : "only active stored");
        shell.clear_stamps();
        add("a", make_reminder(60));
        add("b", make_reminder(90));
        add("c", make_reminder(30, false));
        auto s = make_scheduler();
        start();
        tick_until_popups(s, 3);  // countdowns have run once
        ASSERT_EQ(shell.prepared_types().size(), 3u);
        // Stopping makes the next pass report Stopped instead of walking.
        state->active->store(false);
        EXPECT_EQ(s.tick(), PassOutcome::Stopped);
        // Five hours are far beyond every interval, so any countdown kept from before the stop
        // would fire at once.
        shell.manual_clock.advance(std::chrono::hours(5));  // every old countdown has run out

        shell.clear_stamps();
        state->active->store(true);
        if (restart_stored) state->restart_timers->store(true);
        // The pass restarts as soon as active is back, whether or not restart_timers has been
        // stored yet. A late restart_timers store only restarts again; neither pass shows a card.
        EXPECT_EQ(s.tick(), PassOutcome::Restarted);
        EXPECT_TRUE(shell.stamps().empty());
        if (!restart_stored) {
            state->restart_timers->store(true);  // the starter's second store lands late
            EXPECT_EQ(s.tick(), PassOutcome::Restarted);
            EXPECT_TRUE(shell.stamps().empty());
        }
        MonoTime t0 = now();

        while (now() - t0 < std::chrono::seconds(100)) s.tick();
        auto stamps = shell.stamps();
        std::map<std::string, MonoTime> first;
        for (auto& st : stamps)
            if (st.what == "prepare") first.emplace(st.data.at("type").get<std::string>(), st.at);
        ASSERT_EQ(first.count("a"), 1u);
        ASSERT_EQ(first.count("b"), 1u);
        EXPECT_EQ(first.count("c"), 0u);
        EXPECT_GE(ms_between(t0, first["a"]), 60000);
        EXPECT_LT(ms_between(t0, first["a"]), 61000);
        EXPECT_GE(ms_between(t0, first["b"]), 90000);
        EXPECT_LT(ms_between(t0, first["b"]), 92000);
    }
}

// A sleep stands the steady clock still while the wall clock goes on (here
// 10 hours). Do-not-disturb and snoozes end at the wall-clock time they
// promised; the countdowns, on the steady clock, fire nothing at the wake.
TEST_F(Scheduler, DoNotDisturbAndSnoozesEndAtTheirWallClockTimeAcrossASleep) {
    using namespace std::chrono_literals;
    add("a", make_reminder(3600));
    add("b", make_reminder(3600));
    auto s = make_scheduler();
    start();
    s.tick();
    // Only the wall clock moves. The steady clock stands still, as it does across a system sleep.
    auto sleep = [&] { shell.manual_clock.set_wall(shell.manual_clock.unix_time_now() + 10h); };

    state->dnd_until->set(shell.manual_clock.deadline_in(30min));
    EXPECT_EQ(s.tick(), PassOutcome::DoNotDisturb);
    sleep();
    // The 30-minute silence was set on the wall clock, so 10 wall hours end it even though no
    // steady time passed. The 3600-s countdowns have not moved, so nothing fires.
    EXPECT_EQ(s.tick(), PassOutcome::Walked) << "silence ends at its wall-clock time";
    EXPECT_TRUE(shell.prepared_types().empty()) << "no burst of cards after the wake";

    // b's snooze and the one-time popup both run 15 wall minutes.
    state->snoozed_until->with([&](auto& m) { m["b"] = shell.manual_clock.deadline_in(15min); });
    EXPECT_EQ(s.tick(), PassOutcome::Walked);
    state->snoozed_once->set({SnoozedOnce{"Call", "mom", shell.manual_clock.deadline_in(15min)}});
    EXPECT_TRUE(shell.prepared_types().empty());
    sleep();
    EXPECT_EQ(s.tick(), PassOutcome::Walked);
    // After the next jump both snoozes have ended. The reminder b is shown first, then the
    // one-time popup, and both tables are emptied.
    EXPECT_EQ(shell.prepared_types(), (std::vector<std::string>{"b", "once"}));
    EXPECT_TRUE(state->snoozed_until->get().empty());
    EXPECT_TRUE(state->snoozed_once->get().empty());
}

// The settings page reports the work hours every 30 s; a wake (the wall clock
// jumps on, the steady one stood still) or a clock step that lands outside
// them holds reminders from the first pass on, before the page says so.
TEST_F(Scheduler, AWakeOrAClockStepOutsideTheWorkHoursShowsNoCard) {
    using namespace std::chrono;
    TimeZone utc("UTC0");
    const WallTime monday = sys_days{year{2026} / June / 1};
    const std::pair<const char*, WallTime> landings[] = {
        {"a wake at 01:34", monday + days{1} + hours{1} + minutes{34}},
        {"a step to 22:30", monday + hours{22} + minutes{30}},
    };
    for (const auto& [what, landing] : landings) {
        SCOPED_TRACE(what);
        reset_process_tables();
        shell.clear_stamps();
        state->reminders->set({});
        // Work hours 08:00–22:00 on all seven days, enabled.
        state->schedule->set(Schedule{"08:00", "22:00", std::vector<bool>(7, true), true});
        // Starts ten minutes before the end of the work hours, so the first 50 passes walk.
        shell.manual_clock.set_wall(monday + hours{21} + minutes{50});
        add("a", make_reminder(60));
        auto s = make_scheduler();
        start();
        s.tick();
        for (int i = 0; i < 50; ++i) EXPECT_EQ(s.tick(), PassOutcome::Walked);
        shell.manual_clock.set_wall(landing);
        // 120 passes cover a's interval twice, so a card would have come had the pass not held.
        for (int i = 0; i < 120; ++i) EXPECT_EQ(s.tick(), PassOutcome::Paused);
        EXPECT_TRUE(shell.prepared_types().empty());
    }
}

// The settings page reports its day every 60 s, also while hidden. A card is
// counted on the day it appeared: one shown just after midnight on the new
// day before the page has said so, one shown just before it on the old day
// although it ran its full time after midnight.
TEST_F(Scheduler, ACardIsCountedOnTheDayItWasShown) {
    using namespace std::chrono;
    TimeZone utc("UTC0");
    const WallTime monday = sys_days{year{2026} / June / 1};
    struct Case {
        const char* what;
        WallTime started;        // the card comes one minute later
        std::uint64_t duration;  // seconds the card is up
        const char* day;
    };
    const Case cases[] = {
        {"shown at 00:00 Tuesday", monday + hours{23} + minutes{59}, 5, "2026-06-02"},
        {"shown at 23:59 Monday, done after midnight", monday + hours{23} + minutes{58}, 90, "2026-06-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_process_tables();
        shell.clear_stamps();
        state->reminders->set({});
        // The stored day is the old one. The card must still be counted by the wall clock when it
        // appeared, not by this value.
        state->tracking->set(TrackingData{"2026-06-01", {}});
        state->popup_duration->set(c.duration);
        shell.manual_clock.set_wall(c.started);
        add("a", make_reminder(60));
        auto s = make_scheduler();
        start();
        s.tick();
        tick_until_popups(s, 1);
        ASSERT_EQ(shell.prepared_types(), std::vector<std::string>{"a"});
        const TrackingData t = state->tracking->get();
        // Exactly one day entry shows the card was not counted on both days.
        ASSERT_EQ(t.days.size(), 1u);
        EXPECT_EQ(t.days.begin()->first, c.day);
        EXPECT_EQ(t.days.begin()->second.done.at("a"), 1u);
        // The scheduler counts cards but does not rewrite the day the page reported.
        EXPECT_EQ(t.today, "2026-06-01") << "the page's report is left to the page";
    }
}

// A start made during do-not-disturb leaves restart_timers pending through the whole silence, and
// nothing is published. The restart, and with it every countdown, happens on the first pass after
// the silence.
TEST_F(Scheduler, StartDuringDoNotDisturbPublishesNothingUntilItEnds) {
    add("a", make_reminder(60));
    auto s = make_scheduler();
    MonoTime dnd_end = now() + std::chrono::minutes(10);
    state->dnd_until->set(deadline_at(dnd_end));
    start();
    int passes = 0;
    // Stops one second early because each pass first sleeps a second, so the next pass lands at or
    // after dnd_end.
    while (now() + Millis{1000} < dnd_end) {
        EXPECT_EQ(s.tick(), PassOutcome::DoNotDisturb);
        EXPECT_FALSE(next_due().get().has_value());
        ++passes;
    }
    // Ten minutes at one second per pass is close to 600 passes.
    EXPECT_GT(passes, 500);
    EXPECT_TRUE(state->restart_timers->load());  // still pending
    EXPECT_EQ(s.tick(), PassOutcome::Restarted);
    MonoTime t0 = now();
    auto due = next_due().get();
    ASSERT_TRUE(due.has_value());
    // A published entry is the countdown's wall-clock start in ms and its length in ms. Here it
    // starts now and runs 60000.
    EXPECT_EQ(due->at("a"), (DueEntry{unix_millis(shell.manual_clock.unix_time_now()), 60000}));
    EXPECT_FALSE(state->restart_timers->load());

    tick_until_popups(s, 1);
    ASSERT_EQ(shell.prepared_types(), std::vector<std::string>{"a"});
    auto at = shell.times_of("prepare").at(0);
    EXPECT_GE(ms_between(t0, at), 60000);
    EXPECT_LT(ms_between(t0, at), 61000);
}

TEST_F(Scheduler, TwoDueRemindersFireInOnePassWithTheGapBetween) {
    add("a", make_reminder(60));
    add("b", make_reminder(60));
    auto s = make_scheduler();
    start();
    // The first tick restarts. The 59 ticks after it bring both countdowns to 59 s, and the next
    // tick reaches 60 s.
    EXPECT_EQ(s.tick(), PassOutcome::Restarted);
    for (int i = 0; i < 59; ++i) s.tick();
    EXPECT_TRUE(shell.stamps().empty());
    EXPECT_EQ(s.tick(), PassOutcome::Walked);  // the one pass
    auto types = shell.prepared_types();
    // The order within a round is not what is tested here, so the types are sorted.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"a", "b"}));
    auto shows = shell.times_of("show");
    auto hides = shell.times_of("hide");
    ASSERT_EQ(shows.size(), 2u);
    ASSERT_EQ(hides.size(), 4u);
    // The second card waits the five-second gap after the first card's closing hide, and only
    // little more.
    EXPECT_GE(ms_between(hides[1], shows[1]), 5000);
    EXPECT_LT(ms_between(hides[1], shows[1]), 5400);
}

TEST_F(Scheduler, AReminderDueWhileAnotherPopupIsUpWaitsForTheNextPass) {
    state->popup_duration->set(5);
    add("a", make_reminder(60));
    // a shows at about 60 s and stays up 5 s, so b's 63-s countdown runs out while a is visible.
    // The pass that showed a must not add b.
    add("b", make_reminder(63));  // comes due while a's popup is up
    auto s = make_scheduler();
    start();
    s.tick();
    for (int i = 0; i < 59; ++i) s.tick();
    s.tick();
    EXPECT_EQ(shell.prepared_types(), std::vector<std::string>{"a"});
    s.tick();
    EXPECT_EQ(shell.prepared_types(), (std::vector<std::string>{"a", "b"}));
}

// A snooze that runs out fires at once, whether the reminder's interval is shorter (60 s) or
// longer (3600 s) than the snooze. The card comes within about a pass of the snooze end.
TEST_F(Scheduler, ASnoozeThatRunsOutFiresAtOnce) {
    const struct {
        std::uint64_t interval;
        int snooze_secs;
    } cases[] = {{60, 300}, {3600, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        reset_process_tables();
        shell.clear_stamps();
        state->reminders->set({});
        add("a", make_reminder(c.interval));
        auto s = make_scheduler();
        start();
        s.tick();
        MonoTime t0 = now();
        state->snoozed_until->set({{"a", deadline_at(t0 + std::chrono::seconds(c.snooze_secs))}});
        tick_until_popups(s, 1, 4000);
        ASSERT_EQ(shell.prepared_types(), std::vector<std::string>{"a"});
        auto at = shell.times_of("prepare").at(0);
        EXPECT_GE(ms_between(t0, at), c.snooze_secs * 1000);
        EXPECT_LT(ms_between(t0, at), c.snooze_secs * 1000 + 1200);
        // Firing removes the snooze entry.
        EXPECT_TRUE(state->snoozed_until->get().empty());
    }
}

// A snooze holds while the pass time is earlier than its end, and ends on a
// pass at its very end; a one-time popup is due from its time on.
TEST_F(Scheduler, SnoozesEndExactlyAtTheirTimePoint) {
    // The snooze deadline is set at the next pass time, 1 ms before it, or 1 ms after it. The
    // first two end the snooze on that pass; 1 ms after holds it.
    for (Millis past_the_pass : {Millis{0}, Millis{-1}, Millis{1}}) {
        SCOPED_TRACE(past_the_pass.count());
        reset_process_tables();
        shell.clear_stamps();
        state->reminders->set({});
        add("a", make_reminder(3600));
        auto s = make_scheduler();
        start();
        s.tick();
        // The next pass sleeps its second first, then takes its time.
        MonoTime pass = now() + std::chrono::seconds(1);
        state->snoozed_until->set({{"a", deadline_at(pass + past_the_pass)}});
        s.tick();
        const bool ended = past_the_pass <= Millis{0};
        EXPECT_EQ(shell.prepared_types(), ended ? std::vector<std::string>{"a"} : std::vector<std::string>{});
        EXPECT_EQ(state->snoozed_until->get().empty(), ended);
    }
    // The same three offsets for a one-time popup. It is due once the pass time reaches its
    // deadline.
    for (Millis past_the_pass : {Millis{0}, Millis{-1}, Millis{1}}) {
        SCOPED_TRACE(past_the_pass.count());
        reset_process_tables();
        shell.clear_stamps();
        state->reminders->set({});
        auto s = make_scheduler();
        start();
        s.tick();
        MonoTime pass = now() + std::chrono::seconds(1);
        state->snoozed_once->set({SnoozedOnce{"Call", "mom", deadline_at(pass + past_the_pass)}});
        s.tick();
        const bool due = past_the_pass <= Millis{0};
        EXPECT_EQ(shell.prepared_types(),
                  due ? std::vector<std::string>{"once"} : std::vector<std::string>{});
        EXPECT_EQ(state->snoozed_once->get().empty(), due);
    }
}

// A one-time popup whose 10-s deadline passes during a hold stays queued through 60 held passes.
// It appears on the first walking pass, with its own title and subtitle.
TEST_F(Scheduler, SnoozedOncePopupsWaitThroughPauses) {
    enum Hold { Outside, Idle, FullScreen, DoNotDisturb };
    for (Hold hold : {Outside, Idle, FullScreen, DoNotDisturb}) {
        SCOPED_TRACE(static_cast<int>(hold));
        reset_process_tables();
        shell.clear_stamps();
        auto s = make_scheduler();
        start();
        s.tick();
        state->snoozed_once->set({SnoozedOnce{"Call", "mom", deadline_at(now() + std::chrono::seconds(10))}});
        state->idle_pause->store(hold == Idle);
        state->idle_minutes->set(1);
        // 600 s of idle time is beyond the 1-minute limit, so the idle case holds.
        idle_seconds = hold == Idle ? 600 : 0;
        state->fullscreen_pause->store(hold == FullScreen);
        fullscreen = hold == FullScreen;
        state->outside_active->store(hold == Outside);
        // 61 s of do-not-disturb outlasts the 60 passes below.
        if (hold == DoNotDisturb) state->dnd_until->set(deadline_at(now() + std::chrono::seconds(61)));
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(s.tick(), hold == DoNotDisturb ? PassOutcome::DoNotDisturb : PassOutcome::Paused);
        EXPECT_TRUE(shell.stamps().empty());
        EXPECT_EQ(state->snoozed_once->get().size(), 1u);

        state->idle_pause->store(false);
        state->fullscreen_pause->store(false);
        state->outside_active->store(false);
        state->dnd_until->set(std::nullopt);
        EXPECT_EQ(s.tick(), PassOutcome::Walked);
        ASSERT_EQ(shell.prepared_types(), std::vector<std::string>{"once"});
        auto data = shell.prepared_data().at(0);
        EXPECT_EQ(data.at("title"), "Call");
        EXPECT_EQ(data.at("subtitle"), "mom");
        EXPECT_TRUE(state->snoozed_once->get().empty());
    }
}

// A round of several due cards asks the pause tests again before each card
// after the first: a hold that came while a card was up shows none of the
// rest, restarts every countdown as a held pass does, and the held cards
// come one full interval after the hold ends.
TEST_F(Scheduler, AHoldThatComesDuringARoundStopsItsRemainingCards) {
    enum Hold { None, FullScreen, Idle, Outside, DoNotDisturb };
    const struct {
        const char* name;
        Hold hold;
        PassOutcome outcome;
    } cases[] = {
        {"nothing comes", None, PassOutcome::Walked},
        {"a full-screen program", FullScreen, PassOutcome::Paused},
        {"the user away", Idle, PassOutcome::Paused},
        {"outside the work hours", Outside, PassOutcome::Paused},
        {"do-not-disturb", DoNotDisturb, PassOutcome::DoNotDisturb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_state_with_pauses(1);
        for (const char* key : {"a", "b", "c"}) add(key, make_reminder(60));
        auto s = make_scheduler();
        start();
        s.tick();
        for (int i = 0; i < 59; ++i) s.tick();
        fullscreen_calls = 0;
        idle_calls = 0;
        // The hold comes while the round's first card is up.
        shell.manual_clock.set_on_sleep([&](MonoTime) {
            // The hold starts only while exactly one card has been shown, that is, during the
            // round's first card.
            if (shell.times_of("show").size() != 1) return;
            if (c.hold == FullScreen) fullscreen = true;
            if (c.hold == Idle) idle_seconds = 300;
            if (c.hold == Outside) state->outside_active->store(true);
            // The dnd check sets the silence once instead of pushing its end forward on every
            // sleep.
            if (c.hold == DoNotDisturb && !state->dnd_until->get())
                state->dnd_until->set(deadline_at(now() + std::chrono::minutes(30)));
        });
        EXPECT_EQ(s.tick(), c.outcome);
        shell.manual_clock.set_on_sleep(nullptr);
        const MonoTime held_at = now();

        // Without a hold all three due cards show. With one, only the card already up does.
        const std::size_t shown = c.hold == None ? 3 : 1;
        EXPECT_EQ(shell.times_of("show").size(), shown);
        // The pass asked once, then once before each further card; under
        // do-not-disturb nothing else needs asking.
        EXPECT_EQ(idle_calls.load(), c.hold == None ? 3 : c.hold == DoNotDisturb ? 1 : 2);
        const std::string first = shell.prepared_types().at(0);
        EXPECT_EQ(done_count(first), 1u);  // the card that was up ran its full time
        if (c.hold == None) continue;

        for (const char* key : {"a", "b", "c"}) {
            EXPECT_EQ(done_count(key), key == first ? 1u : 0u) << key;
            // Every countdown, including those of cards never shown, restarts at the moment the
            // pass held.
            EXPECT_EQ(s.last_shown().at(key), held_at) << key;
        }
        auto due = next_due().get();
        ASSERT_TRUE(due.has_value());
        const std::uint64_t wall = unix_millis(shell.manual_clock.unix_time_now());
        for (const char* key : {"b", "c"}) {
            if (c.hold == DoNotDisturb)  // do-not-disturb publishes nothing; the countdown ran out
                EXPECT_LT(due->at(key).first + due->at(key).second, wall) << key;
            else
                EXPECT_EQ(due->at(key), (DueEntry{wall, 60000})) << key;
        }

        // The hold ends: nothing at once, every card one interval later.
        const MonoTime ended = end_every_hold();
        EXPECT_EQ(s.tick(), PassOutcome::Walked);
        EXPECT_EQ(shell.times_of("show").size(), 1u);
        tick_until_popups(s, 4, 200);
        ASSERT_GE(shell.prepared_types().size(), 4u);
        // The next card comes one full interval after the hold ends. 58 s leaves a margin below
        // the 60-s interval.
        EXPECT_GE(testing::secs_between(ended, shell.times_of("prepare").at(1)), 58);
    }
}

// The question before a card comes once the gap after the last card has
// passed, just before the card is shown: a hold that begins in the gap (here
// 1.5 s into it, after the question the pass or the last card asked) shows
// no card, restarts every countdown, and the held card comes one full
// interval after the hold ends. The same holds for the first card of a pass
// that waits out the gap after the last pass's card.
TEST_F(Scheduler, AHoldThatBeginsInTheGapBeforeACardHoldsIt) {
    enum Hold { FullScreen, Idle, Outside, DoNotDisturb };
    const struct {
        const char* name;
        bool next_pass;  // the held card is the first of the next pass
        Hold hold;
        PassOutcome outcome;
    } cases[] = {
        {"a full-screen program, between two cards of a round", false, FullScreen, PassOutcome::Paused},
        {"the user away, between two cards of a round", false, Idle, PassOutcome::Paused},
        {"outside the work hours, between two cards of a round", false, Outside, PassOutcome::Paused},
        {"do-not-disturb, between two cards of a round", false, DoNotDisturb, PassOutcome::DoNotDisturb},
        {"a full-screen program, before the next pass's first card", true, FullScreen, PassOutcome::Paused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_state_with_pauses(c.next_pass ? 5 : 1);
        if (c.next_pass) {
            add("a", make_reminder(60));
            // b comes due while a is up, so b becomes the first card of the next pass instead of
            // joining a's round.
            add("b", make_reminder(63));  // comes due while a's card is up
        } else {
            for (const char* key : {"a", "b", "c"}) add(key, make_reminder(60));
        }
        auto s = make_scheduler();
        start();
        s.tick();
        for (int i = 0; i < 59; ++i) s.tick();
        ASSERT_TRUE(shell.stamps().empty());

        shell.manual_clock.set_on_sleep([&](MonoTime at) {
            const auto hides = shell.times_of("hide");
            // The hold starts 1.5 s into the gap after the first card's closing hide, after the
            // question before it has been answered.
            if (hides.size() != 2 || at - hides[1] < Millis{1500}) return;  // the first card's own hide
            if (c.hold == FullScreen) fullscreen = true;
            if (c.hold == Idle) idle_seconds = 300;
            if (c.hold == Outside) state->outside_active->store(true);
            if (c.hold == DoNotDisturb && !state->dnd_until->get())
                state->dnd_until->set(deadline_at(now() + std::chrono::minutes(30)));
        });
        if (c.next_pass) {
            // In this case a's card is shown alone by one pass, and b is held in the pass after
            // it.
            EXPECT_EQ(s.tick(), PassOutcome::Walked);  // a's card alone
        }
        EXPECT_EQ(s.tick(), c.outcome);
        shell.manual_clock.set_on_sleep(nullptr);
        const MonoTime held_at = now();
        const auto hides = shell.times_of("hide");
        ASSERT_EQ(hides.size(), 2u);
        EXPECT_EQ(held_at - hides[1], std::chrono::seconds(5)) << "asked as the gap ended";

        EXPECT_EQ(shell.times_of("show").size(), 1u) << "no card after the hold began";
        ASSERT_EQ(shell.prepared_types().size(), 1u);
        const std::string first = shell.prepared_types().at(0);
        for (const auto& [key, reminder] : state->reminders->get()) {
            EXPECT_EQ(done_count(key), key == first ? 1u : 0u) << key;
            // The held pass restarts every countdown, including those of cards that never showed.
            EXPECT_EQ(s.last_shown().at(key), held_at) << key;
        }
        if (c.hold != DoNotDisturb) {
            auto due = next_due().get();
            ASSERT_TRUE(due.has_value());
            const std::uint64_t wall = unix_millis(shell.manual_clock.unix_time_now());
            // Each countdown is republished starting at the current wall time.
            for (const auto& [key, entry] : *due) EXPECT_EQ(entry.first, wall) << key;
        }

        // The hold ends: nothing at once, the held cards one interval later.
        const MonoTime ended = end_every_hold();
        EXPECT_EQ(s.tick(), PassOutcome::Walked);
        EXPECT_EQ(shell.times_of("show").size(), 1u);
        tick_until_popups(s, 2, 200);
        ASSERT_GE(shell.prepared_types().size(), 2u);
        // As in the round case, the held card waits a full interval from the end of the hold.
        EXPECT_GE(testing::secs_between(ended, shell.times_of("prepare").at(1)), 58);
    }
}

// A snoozed reminder whose snooze ran out but which a hold kept back in a
// round fires at once in the first walk after the hold, as after any pause.
TEST_F(Scheduler, ASnoozeThatRanOutDuringAHeldRoundFiresAfterTheHold) {
    // Full-screen pausing is on, but no full-screen program is running yet, so a's card still
    // shows.
    state->fullscreen_pause->store(true);
    add("a", make_reminder(60));
    add("b", make_reminder(6000));
    auto s = make_scheduler();
    start();
    s.tick();
    state->snoozed_until->with(
        [&](auto& snoozed) { snoozed["b"] = deadline_at(now() + std::chrono::seconds(60)); });
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // A full-screen program appears while a's card is up. b, whose snooze runs out at the same
        // time, is then held.
        if (shell.times_of("show").size() == 1) fullscreen = true;
    });
    tick_until_popups(s, 1, 100);
    shell.manual_clock.set_on_sleep(nullptr);
    EXPECT_EQ(shell.prepared_types(), std::vector<std::string>{"a"});
    // The held snooze entry is kept, so it can fire after the hold.
    EXPECT_EQ(state->snoozed_until->get().count("b"), 1u);

    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.tick(), PassOutcome::Paused);
    fullscreen = false;
    // On the first walk after the hold, b fires at once from its expired snooze, although its own
    // countdown is far from done.
    EXPECT_EQ(s.tick(), PassOutcome::Walked);
    EXPECT_EQ(shell.prepared_types(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(state->snoozed_until->get().empty());
}

// The snoozed one-time popups after a round are cards of it too: those that a
// hold keeps back wait, in their order, until reminders run again.
TEST_F(Scheduler, SnoozedOncePopupsThatAHoldKeepsBackWait) {
    state->fullscreen_pause->store(true);
    auto s = make_scheduler();
    start();
    s.tick();
    // Three popups are due now and D is an hour away. They are stored in order, and that order is
    // kept.
    state->snoozed_once->set({SnoozedOnce{"A", "a", deadline_at(now())},
                              SnoozedOnce{"B", "b", deadline_at(now())},
                              SnoozedOnce{"C", "c", deadline_at(now())},
                              SnoozedOnce{"D", "d", deadline_at(now() + std::chrono::hours(1))}});
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // The hold comes while A is up, so B and C are kept back.
        if (shell.times_of("show").size() == 1) fullscreen = true;
    });
    EXPECT_EQ(s.tick(), PassOutcome::Paused);
    shell.manual_clock.set_on_sleep(nullptr);
    EXPECT_EQ(shell.prepared_types(), std::vector<std::string>{"once"});
    std::vector<std::string> waiting;
    for (const auto& entry : state->snoozed_once->get()) waiting.push_back(entry.title);
    // The held entries keep their order; D has not come due.
    EXPECT_EQ(waiting, (std::vector<std::string>{"B", "C", "D"}));

    EXPECT_EQ(s.tick(), PassOutcome::Paused);
    fullscreen = false;
    EXPECT_EQ(s.tick(), PassOutcome::Walked);
    std::vector<std::string> titles;
    for (const auto& data : shell.prepared_data()) titles.push_back(data.at("title"));
    // After the hold, B and C follow A. D is still waiting for its hour.
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C"}));
}

// A stop while A is up drops the other popups that are already due (B and D) but keeps C, which is
// not yet due. The next pass reports Stopped and clears the published countdowns.
TEST_F(Scheduler, AStopDropsTheDueSnoozedOncePopups) {
    auto s = make_scheduler();
    start();
    s.tick();
    MonoTime later = now() + std::chrono::hours(1);
    state->snoozed_once->set(
        {SnoozedOnce{"A", "a", deadline_at(now())}, SnoozedOnce{"B", "b", deadline_at(now())},
         SnoozedOnce{"C", "c", deadline_at(later)}, SnoozedOnce{"D", "d", deadline_at(now())}});
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // Clears active as soon as the first card is up.
        if (!shell.times_of("show").empty()) state->active->store(false);
    });
    EXPECT_EQ(s.tick(), PassOutcome::Walked);
    shell.manual_clock.set_on_sleep(nullptr);
    EXPECT_EQ(shell.prepared_types(), std::vector<std::string>{"once"});
    EXPECT_EQ(shell.prepared_data().at(0).at("title"), "A");
    auto rest = state->snoozed_once->get();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].title, "C");
    EXPECT_EQ(s.tick(), PassOutcome::Stopped);
    EXPECT_FALSE(next_due().get().has_value());
}

// With reminders stopped, step() must block until a start instead of sleeping a second per pass.
// Only the first pass, the one that found reminders stopped, sleeps.
TEST_F(Scheduler, WhileStoppedTheThreadWaitsForAStartInsteadOfPassingEverySecond) {
    add("a", make_reminder(60));
    auto s = make_scheduler();
    std::mutex m;
    std::vector<PassOutcome> outcomes;
    std::atomic<bool> ended{false};
    // The thread's loop, cut off after a pass that walks (or after many passes).
    std::thread runner([&] {
        // The 500-step limit ends the thread even if it never walks, so the test fails instead of
        // hanging.
        for (int i = 0; i < 500; ++i) {
            const PassOutcome o = s.step();
            std::lock_guard<std::mutex> lock(m);
            outcomes.push_back(o);
            if (o == PassOutcome::Walked) break;
        }
        ended = true;
    });
    while (!waiting_for_start() && !ended) std::this_thread::yield();
    const bool waited = waiting_for_start();
    const std::uint64_t sleeps_while_stopped = shell.manual_clock.sleep_count();
    // After the start the thread runs one Restarted pass and then one Walked pass, which ends the
    // loop.
    mark_reminders_started(*state);
    runner.join();

    EXPECT_TRUE(waited);
    EXPECT_EQ(sleeps_while_stopped, 1u);  // the one pass that found reminders stopped
    EXPECT_EQ(outcomes,
              (std::vector<PassOutcome>{PassOutcome::Stopped, PassOutcome::Restarted, PassOutcome::Walked}));
    EXPECT_TRUE(state->active->load());
    EXPECT_FALSE(state->restart_timers->load());
}

TEST_F(Scheduler, PausedPassesPublishFullLengths) {
    const struct {
        const char* name;
        bool idle_pause;
        std::uint64_t idle_minutes;
        std::uint64_t idle;
        bool fs_pause;
        bool fs;
        bool outside;
        bool paused;
        int fs_calls;
        // Each case is one set of pause inputs with the expected outcome, full-screen calls and
        // idle limit. The idle limit is asked in seconds.
        std::optional<std::uint64_t> limit_asked;  // what the idle test is asked with; none: not asked
    } cases[] = {
        {"away exactly the limit", true, 1, 60, true, true, false, true, 0, 60},
        {"a second short of it", true, 1, 59, false, false, false, false, 0, 60},
        {"0 minutes always away", true, 0, 0, false, false, false, true, 0, 0},
        {"a limit past 64 bits of seconds", true, UINT64_MAX / 30, 0, false, false, false, false, 0,
         UINT64_MAX},
        {"idle pause off", false, 0, 100000, false, false, false, false, 0, std::nullopt},
        {"full screen", false, 5, 0, true, true, false, true, 1, std::nullopt},
        {"full screen pause off", false, 5, 0, false, true, false, false, 0, std::nullopt},
        {"outside the work hours", false, 5, 0, false, false, true, true, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_tables();
        state = make_default_state();
        state->tracking_path->set(dir / "tracking.json");
        add("a", make_reminder(600));
        add("b", make_reminder(1200));
        add("c", make_reminder(60, false));
        auto s = make_scheduler();
        start();
        s.tick();
        for (int i = 0; i < 30; ++i) s.tick();
        state->idle_pause->store(c.idle_pause);
        state->idle_minutes->set(c.idle_minutes);
        idle_seconds = c.idle;
        state->fullscreen_pause->store(c.fs_pause);
        fullscreen = c.fs;
        state->outside_active->store(c.outside);
        fullscreen_calls = 0;
        idle_calls = 0;

        EXPECT_EQ(s.tick(), c.paused ? PassOutcome::Paused : PassOutcome::Walked);
        EXPECT_EQ(fullscreen_calls.load(), c.fs_calls);
        EXPECT_EQ(idle_calls.load(), c.limit_asked ? 1 : 0);
        if (c.limit_asked) {
            EXPECT_EQ(idle_limit_asked.load(), *c.limit_asked);
        }
        std::uint64_t wall = unix_millis(shell.manual_clock.unix_time_now());
        auto due = next_due().get();
        ASSERT_TRUE(due.has_value());
        ASSERT_EQ(due->size(), 2u);  // the disabled one is never published
        if (c.paused) {
            // A paused pass restarts every countdown from now and publishes full lengths.
            EXPECT_EQ(due->at("a"), (DueEntry{wall, 600000}));
            EXPECT_EQ(due->at("b"), (DueEntry{wall, 1200000}));
            // The restart covers the disabled key c as well.
            for (const auto& key : {"a", "b", "c"}) EXPECT_EQ(s.last_shown().at(key), now()) << key;
        } else {
            // A walking pass publishes a's countdown from the restart: one restarting tick, 30
            // more ticks and this one make 31000 ms.
            EXPECT_EQ(due->at("a"), (DueEntry{wall - 31000, 600000}));
        }
    }
}

TEST_F(Scheduler, OnlyAFullPopupWhileRunningCountsDone) {
    add("a", make_reminder(60));
    auto s = make_scheduler();
    start();
    s.tick();

    tick_until_popups(s, 1);
    EXPECT_EQ(done_count("a"), 1u);
    auto last = last_done_ms().get();
    ASSERT_TRUE(last.has_value());
    // The last done time is stored in wall-clock milliseconds.
    EXPECT_EQ(last->at("a"), unix_millis(shell.manual_clock.unix_time_now()));

    // Snoozed or skipped while it is up.
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // A dismissal during the second card means it does not count.
        if (shell.times_of("show").size() == 2) state->popup_dismissed->store(true);
    });
    tick_until_popups(s, 2);
    EXPECT_EQ(done_count("a"), 1u);

    // Stopped while it is up.
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        if (shell.times_of("show").size() == 3) state->active->store(false);
    });
    tick_until_popups(s, 3);
    shell.manual_clock.set_on_sleep(nullptr);
    EXPECT_EQ(shell.prepared_types().size(), 3u);
    EXPECT_EQ(done_count("a"), 1u);
    // Neither the dismissed card nor the stopped card moved the last done time.
    EXPECT_EQ(last_done_ms().get()->at("a"), last->at("a"));
}

TEST_F(Scheduler, TextsFollowTheWallClockSecondAndTheLanguage) {
    const struct {
        std::string language;
        int second;  // wall-clock second mod 3 picks the variant
        bool custom;
        std::string title, subtitle;
    } cases[] = {
        {"en", 1, false, "en t1", "en s1"}, {"es", 2, false, "es t2", "es s2"},
        {"nl", 0, false, "nl t0", "nl s0"}, {"EN", 1, false, "nl t1", "nl s1"},
        {"", 2, false, "nl t2", "nl s2"},   {"en-GB", 0, false, "nl t0", "nl s0"},
        {"en", 1, true, "Mine", "My line"}, {"es", 0, true, "Mine", "My line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language + " " + std::to_string(c.second));
        reset_process_tables();
        shell.clear_stamps();
        // An interval of 0 makes the reminder due on every pass.
        Reminder r = make_reminder(0, true, 3);
        if (c.custom) {
            r.custom_title = "Mine";
            r.custom_subtitle = "My line";
        }
        state->reminders->set({{"k", r}});
        state->language->set(c.language);
        auto s = make_scheduler();
        start();
        s.tick();
        // The next tick sleeps a second, then fires at once.
        shell.manual_clock.set_wall(WallTime{} + std::chrono::seconds(3'000'000'000 + c.second - 1));
        s.tick();
        ASSERT_EQ(shell.prepared_types(), std::vector<std::string>{"k"});
        auto data = shell.prepared_data().at(0);
        EXPECT_EQ(data.at("title"), c.title);
        EXPECT_EQ(data.at("subtitle"), c.subtitle);
    }
}

TEST_F(Scheduler, PopupSettingsAreReadAfreshForEveryPopup) {
    add("a", make_reminder(0));
    add("b", make_reminder(0));
    auto s = make_scheduler();
    start();
    s.tick();
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // The settings change while a's card is up. b's card must use the new values, so the
        // settings are read for each card, not once per pass.
        if (shell.times_of("show").size() == 1) {
            state->popup_size->set("large");
            state->dark_mode->store(true);
            state->popup_duration->set(2);
        }
    });
    s.tick();
    shell.manual_clock.set_on_sleep(nullptr);
    auto scripts = shell.scripts_snapshot();
    std::vector<std::string> prepares;
    for (auto& sc : scripts)
        if (sc.find("showPopup(") != std::string::npos) prepares.push_back(sc);
    ASSERT_EQ(prepares.size(), 2u);
    EXPECT_NE(prepares[0].find("remove('dark'); document.body.dataset.size='medium'"), std::string::npos);
    EXPECT_NE(prepares[1].find("add('dark'); document.body.dataset.size='large'"), std::string::npos);
    // The new duration of 2 s is written as 2000 ms.
    EXPECT_NE(prepares[1].find("\"duration\":2000"), std::string::npos);
}

TEST_F(Scheduler, AStartDuringAWalkEndsIt) {
    add("a", make_reminder(0));
    add("b", make_reminder(0));
    auto s = make_scheduler();
    start();
    s.tick();
    // Reminders are stopped and started again while a's popup is up.
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        // Stops and starts once while a's card is up; the restart_timers check keeps it from
        // repeating on later sleeps.
        if (shell.times_of("show").size() == 1 && !state->restart_timers->load()) start();
    });
    EXPECT_EQ(s.tick(), PassOutcome::Walked);
    shell.manual_clock.set_on_sleep(nullptr);
    EXPECT_EQ(shell.prepared_types(), std::vector<std::string>{"a"});
    // The walk ended after a, so b is left for after the restart.
    EXPECT_EQ(s.tick(), PassOutcome::Restarted);
}

TEST_F(Scheduler, AReminderAddedWhileRunningFiresInTheNextPass) {
    add("a", make_reminder(3600));
    auto s = make_scheduler();
    start();
    s.tick();
    s.tick();
    // A key with no countdown of its own is due at once, despite its 3600-s interval.
    add("custom_1", make_reminder(3600));
    s.tick();
    EXPECT_EQ(shell.prepared_types(), std::vector<std::string>{"custom_1"});
}

// Every do-not-disturb pass restarts all countdowns, including the disabled one. The first card
// after the silence comes one interval after the last pass inside it.
TEST_F(Scheduler, DoNotDisturbRestartsEveryCountdownOnEachPass) {
    add("a", make_reminder(60));
    add("off", make_reminder(10, false));
    auto s = make_scheduler();
    start();
    s.tick();
    for (int i = 0; i < 50; ++i) s.tick();
    state->dnd_until->set(deadline_at(now() + std::chrono::seconds(100)));
    MonoTime last_inside{};
    for (;;) {
        if (s.tick() != PassOutcome::DoNotDisturb) break;
        last_inside = now();
        EXPECT_EQ(s.last_shown().at("a"), last_inside);
        EXPECT_EQ(s.last_shown().at("off"), last_inside);  // disabled keys too
    }
    EXPECT_TRUE(shell.stamps().empty());
    // The pass after it publishes the countdown from the last pass inside it.
    std::uint64_t wall = unix_millis(shell.manual_clock.unix_time_now());
    // The pass that ends the silence publishes a's countdown from the previous pass, one second
    // earlier.
    EXPECT_EQ(next_due().get()->at("a"), (DueEntry{wall - 1000, 60000}));
    tick_until_popups(s, 1);
    auto at = shell.times_of("prepare").at(0);
    EXPECT_GE(ms_between(last_inside, at), 60000);
    EXPECT_LT(ms_between(last_inside, at), 61000);
}

// The restarting pass also sets a start time for the disabled key, so enabling or shortening is
// measured from that start. Enabled after 120 s with a 60-s interval it fires; after 30 s it does
// not. Cut from 3600 s to 50 s after 100 s it fires; cut to 200 s it does not.
TEST_F(Scheduler, EnablingOrShorteningAgainstAnOldCountdown) {
    // Reminder "a" starts with `interval` (enabled or not); after `wait`
    // seconds it is enabled with `new_interval`. Does it fire in the next pass?
    const struct {
        const char* name;
        bool enabled;
        std::uint64_t interval;
        int wait;
        std::uint64_t new_interval;
        bool fires;
    } cases[] = {
        {"enabled after more than an interval", false, 60, 120, 60, true},
        {"enabled within its interval", false, 60, 30, 60, false},
        {"shortened below the time elapsed", true, 3600, 100, 50, true},
        {"shortened to more than the time elapsed", true, 3600, 100, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_process_tables();
        shell.clear_stamps();
        state->reminders->set({});
        add("a", make_reminder(c.interval, c.enabled));
        auto s = make_scheduler();
        start();
        EXPECT_EQ(s.tick(), PassOutcome::Restarted);  // resets disabled keys too
        for (int i = 0; i < c.wait; ++i) s.tick();
        ASSERT_TRUE(shell.stamps().empty());
        add("a", make_reminder(c.new_interval, true));
        s.tick();
        EXPECT_EQ(shell.prepared_types().size(), c.fires ? 1u : 0u);
    }
}

TEST_F(Scheduler, WhileAPopupIsUpTheRunOutCountdownStaysPublished) {
    add("a", make_reminder(60));
    auto s = make_scheduler();
    start();
    s.tick();
    std::optional<DueEntry> during;
    std::uint64_t wall_during = 0;
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        if (!during && shell.times_of("show").size() == 1) {
            // Reads what is published while the first card is visible.
            during = next_due().get()->at("a");
            wall_during = unix_millis(shell.manual_clock.unix_time_now());
        }
    });
    tick_until_popups(s, 1);
    shell.manual_clock.set_on_sleep(nullptr);
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->second, 60000u);
    // While the card is up, the published countdown is the one that has already run out.
    EXPECT_LE(during->first + during->second, wall_during);  // nothing left of it

    MonoTime fired = shell.times_of("prepare").at(0);
    s.tick();  // the restarted countdown is published now
    auto after = next_due().get()->at("a");
    std::uint64_t wall = unix_millis(shell.manual_clock.unix_time_now());
    EXPECT_EQ(after.second, 60000u);
    // After the card, the next pass publishes the restarted countdown, which still has time left.
    EXPECT_GT(after.first + after.second, wall);
    // It runs from the pass that started the popup, a little before the prepare.
    EXPECT_LE(wall - after.first, static_cast<std::uint64_t>(ms_between(fired, now())) + 1000);
    EXPECT_GE(wall - after.first, static_cast<std::uint64_t>(ms_between(fired, now())));
}

// A cell stand-in that notes each read in a shared log.
template <class T>
struct LoggedCell {
    std::vector<std::string>* log;
    std::string name;
    T value;
    const LoggedCell* operator->() const { return this; }
    T get() const {
        log->push_back(name);
        return value;
    }
    T load() const { return get(); }
};

// read_scheduler_popup_look must read the six settings in one fixed order and copy each value into
// the PopupLook.
TEST(SchedulerPopupLook, ReadsTheSixSettingsInItsOwnOrder) {
    std::vector<std::string> log;
    struct {
        LoggedCell<std::uint64_t> popup_duration;
        LoggedCell<bool> sound_enabled;
        LoggedCell<double> sound_volume;
        LoggedCell<bool> dark_mode;
        LoggedCell<std::string> popup_position;
        LoggedCell<std::string> popup_size;
    } cells{{&log, "duration", 7}, {&log, "sound", true},          {&log, "volume", 0.25},
            {&log, "dark", true},  {&log, "position", "top-left"}, {&log, "size", "large"}};
    PopupLook look = read_scheduler_popup_look(cells);
    EXPECT_EQ(log, (std::vector<std::string>{"duration", "sound", "volume", "dark", "position", "size"}));
    EXPECT_EQ(look.duration_secs, 7u);
    EXPECT_TRUE(look.sound_on);
    EXPECT_EQ(look.sound_volume, 0.25);
    EXPECT_TRUE(look.dark);
    EXPECT_EQ(look.position, "top-left");
    EXPECT_EQ(look.size, "large");
}

TEST(RebuildNextDue, PublishesEnabledRemindersWithACountdown) {
    testing::TimedShell shell;
    reset_process_tables();
    Clock& clock = shell.clock();
    shell.manual_clock.set_wall(WallTime{} + std::chrono::seconds(2'000'000));
    MonoTime now = clock.monotonic_now();
    // a was shown 1.5 s ago, b's start lies 5 s in the future, d is disabled, and "gone" has no
    // reminder.
    LastShown last_shown{{"a", now - Millis{1500}},
                         {"b", now + std::chrono::seconds(5)},
                         {"d", now - Millis{1}},
                         {"gone", now}};
    ReminderTable table{{"a", make_reminder(60)},
                        {"b", make_reminder(30)},
                        {"c", make_reminder(10)},
                        {"d", make_reminder(10, false)}};
    rebuild_next_due(clock, last_shown, table);
    // The wall clock was set to 2'000'000 s, which is 2'000'000'000 ms.
    const std::uint64_t wall = 2'000'000'000;
    // a starts 1500 ms back. b's future start is published as the current wall time. c, which has
    // no start, d, which is disabled, and "gone", which has no reminder, are all left out.
    EXPECT_EQ(next_due().get(), (DueTable{{"a", {wall - 1500, 60000}}, {"b", {wall, 30000}}}));

    // A wall clock nearer the epoch than the elapsed time gives start 0.
    shell.manual_clock.set_wall(WallTime{} + std::chrono::seconds(1));
    rebuild_next_due(clock, {{"a", now - std::chrono::seconds(5)}}, table);
    // 5 s elapsed against a wall clock only 1 s past the epoch gives a start of 0, not a
    // wrapped-around unsigned value.
    EXPECT_EQ(next_due().get(), (DueTable{{"a", {0, 60000}}}));
    reset_process_tables();
}

}  // namespace
}  // namespace wempo
