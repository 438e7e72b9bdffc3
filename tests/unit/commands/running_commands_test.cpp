// Starting and stopping, do-not-disturb, the outside-hours flag, the schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "command_harness.h"
#include "core/data_files.h"
#include "engine/tray.h"
#include "engine/tray_handles.h"

namespace wempo::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Finds the toggle entry through the handles that install_tray registers. at() throws if the entry
// is missing, so this is only called after install_tray.
std::string toggle_text(CommandHarness& h) {
    return h.shell.entries_snapshot().at(tray_handles().get()->toggle).text;
}

// The start is repeated to show that it is not only the switch from stopped to running that sets
// the flags.
TEST(StartTivolo, SetsBothFlagsEveryTimeAndRefreshesTheTray) {
    CommandHarness h;
    install_tray(h);
    EXPECT_EQ(h.call("start_tivolo").value, json(nullptr));
    EXPECT_TRUE(h.state->active->load());
    EXPECT_TRUE(h.state->restart_timers->load());
    // After a start, the toggle offers pausing, in "nl", the language a fresh harness shows.
    EXPECT_EQ(toggle_text(h), tray_text("nl", "pause"));
    EXPECT_EQ(h.call("is_active").value, json(true));

    // The flag is cleared here as the scheduler would clear it, so the second start must set it
    // again.
    h.state->restart_timers->store(false);  // the scheduler acted on it
    h.call("start_tivolo");
    EXPECT_TRUE(h.state->restart_timers->load()) << "a second start restarts the countdowns again";
    // Starting sends no events to the pages.
    EXPECT_TRUE(h.shell.events_snapshot().empty());
}

TEST(StopTivolo, StopsHidesThePopupAndRefreshesEvenWhenStopped) {
    // The stop runs from both a running and an already stopped state, and every effect below must
    // happen in both.
    for (bool running : {true, false}) {
        CommandHarness h;
        install_tray(h);
        if (running) h.call("start_tivolo");
        // A due table is seeded so that the stop can be seen emptying it.
        next_due().set(DueTable{{"water", {1, 2}}});
        // Forgets the calls made by install and start, so that only the shell calls of the stop
        // are examined.
        h.shell.clear_calls();
        EXPECT_EQ(h.call("stop_tivolo").value, json(nullptr));
        EXPECT_FALSE(h.state->active->load());
        EXPECT_FALSE(next_due().get().has_value());
        auto calls = h.shell.calls_snapshot();
        auto script = std::find(calls.begin(), calls.end(), "run_window_script popup hidePopupAnim()");
        auto hide = std::find(calls.begin(), calls.end(), "hide_window popup");
        // The popup's hide animation script must run before the window itself is hidden.
        EXPECT_TRUE(script != calls.end() && hide != calls.end() && script < hide) << running;
        EXPECT_EQ(toggle_text(h), tray_text("nl", "start"));
        EXPECT_EQ(h.call("is_active").value, json(false));
        EXPECT_TRUE(h.shell.events_snapshot().empty());
    }
}

TEST(DndRemaining, WholeSecondsLeftWithTheFractionDropped) {
    struct Case {
        std::uint64_t minutes;
        milliseconds after;
        std::uint64_t remaining;
    };
    const Case cases[] = {
        {30, milliseconds(1), 1799},       // right after: the part of a second gone is dropped
        {30, milliseconds(0), 1800},       // not a moment later
        {30, milliseconds(1'799'001), 0},  // 0.999 s left
        {30, milliseconds(1'800'000), 0},  // the end itself is not later than now
        {30, milliseconds(5'000'000), 0},  // long past; the cell is left as it was
        {120, milliseconds(60'500), 7139}, {0, milliseconds(1), 0},  // 0 turns it off
    };
    for (const Case& c : cases) {
        CommandHarness h;
        EXPECT_EQ(h.call("set_dnd", {{"minutes", c.minutes}}).value, json(nullptr));
        h.shell.manual_clock.advance(c.after);
        Outcome out = h.call("get_dnd_remaining");
        EXPECT_EQ(out.value, json(c.remaining)) << c.minutes << " min after " << c.after.count() << " ms";
        EXPECT_TRUE(out.value->is_number_unsigned());
        // Any positive number of minutes leaves an end stored, even when it has long passed.
        // Reading the remaining time does not clear it.
        EXPECT_EQ(h.state->dnd_until->get().has_value(), c.minutes > 0);
    }
}

// A 10-hour sleep stands the steady clock still while the wall clock goes on:
// the silence ends at the wall-clock time it promised.
TEST(DndRemaining, NoneLeftAfterASleepPastItsEnd) {
    // The wall clock jumps ten hours while the steady clock moves one second, and the remaining
    // time is 0 because the end is judged by the wall clock.
    CommandHarness h;
    h.call("set_dnd", {{"minutes", 30u}});
    h.shell.manual_clock.set_wall(h.shell.manual_clock.unix_time_now() + std::chrono::hours(10));
    h.shell.manual_clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(h.call("get_dnd_remaining").value, json(0));
}

// A second set replaces the end instead of adding to it. 10 minutes into a 30-minute silence,
// setting 10 minutes gives 600 s from then, and 1 ms later that reads 599.
TEST(SetDnd, ReplacesTheEndAndZeroTurnsItOff) {
    CommandHarness h;
    h.call("set_dnd", {{"minutes", 30u}});
    h.shell.manual_clock.advance(std::chrono::minutes(10));
    h.call("set_dnd", {{"minutes", 10u}});
    h.shell.manual_clock.advance(milliseconds(1));
    EXPECT_EQ(h.call("get_dnd_remaining").value, json(599));
    h.call("set_dnd", {{"minutes", 0u}});
    EXPECT_FALSE(h.state->dnd_until->get().has_value());
    EXPECT_EQ(h.call("get_dnd_remaining").value, json(0));
    EXPECT_TRUE(h.shell.events_snapshot().empty());
    // No command here writes settings.json, so its absence shows that do-not-disturb stays in
    // memory.
    EXPECT_FALSE(read_file(h.settings_file).has_value()) << "do-not-disturb is not saved";
}

TEST(SetOutsideActive, StoresTheFlagOnly) {
    for (bool value : {true, false}) {
        CommandHarness h;
        install_tray(h);
        // The flag starts at the opposite value, so the store can be seen.
        h.state->outside_active->store(!value);
        EXPECT_EQ(h.call("set_outside_active", {{"active", value}}).value, json(nullptr));
        EXPECT_EQ(h.state->outside_active->load(), value);
        EXPECT_FALSE(read_file(h.settings_file).has_value());
        EXPECT_TRUE(h.shell.calls_snapshot().empty()) << "the tray is not refreshed";
    }
}

// Start and end are stored as sent, with no parsing. The days are kept only when exactly seven
// come in. Per the cases, three, six, eight or zero days are all stored as seven days switched on.
TEST(SetSchedule, StoresTimesUncheckedAndSevenDays) {
    const std::vector<bool> week = {true, false, true, false, true, false, false};
    struct Case {
        bool enabled;
        std::string start, end;
        std::vector<bool> days, stored;
    };
    const std::vector<bool> all(7, true);
    const Case cases[] = {
        {true, "08:30", "16:45", week, week},
        {false, "07:00", "12:00", week, week},
        {true, "9", "not a time", {true, false, true}, all},
        {true, "09:00", "17:00", {false, false, false, false, false, false}, all},
        {true, "09:00", "17:00", {false, false, false, false, false, false, false, false}, all},
        {true, "", "", {}, all},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        Outcome out = h.call("set_schedule",
                             {{"enabled", c.enabled}, {"start", c.start}, {"end", c.end}, {"days", c.days}});
        EXPECT_EQ(out.value, json(nullptr));
        Schedule s = h.state->schedule->get();
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.end, c.end);
        EXPECT_EQ(s.days, c.stored) << c.days.size() << " days";
        std::optional<SavedData> d = load_settings(h.settings_file);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->schedule_days, c.stored);
        EXPECT_EQ(d->schedule_enabled, c.enabled);
        EXPECT_EQ(d->schedule_start, c.start);
    }
}

}  // namespace
}  // namespace wempo::testing
