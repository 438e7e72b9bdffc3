/*
 * Checks what refresh_tray writes into the tray: five menu texts and one tooltip, chosen from the
 * active flag, the do-not-disturb deadline, the published due table, the schedule, the reminder
 * names and the language. Timers are published relative to the fixture's manual clock, so
 * remaining times are exact and clock jumps can be simulated. The tooltip rules are tested in
 * priority order: stopped, then do-not-disturb, then outside work hours, then the soonest timer,
 * with plain "Wempo" when nothing is due. Further tests cover the off-main-thread refresh not
 * holding the handle table while the shell works, and the refresh loop sleeping 20 s before each
 * refresh.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "engine/tray.h"
#include "engine/tray_events.h"
#include "time_zone.h"
#include "tray_test_support.h"

namespace wempo::testing {
namespace {

using namespace std::chrono_literals;

class TrayRefresh : public TrayTest {
protected:
    // Publishes one timer that has `remaining` ms left from now.
    void publish(const std::string& key, std::int64_t remaining_ms) {
        // With a 20-minute length, start is now + remaining − length so that start plus length
        // lands exactly remaining_ms after now; for 60000 ms that is a start 1,140,000 ms before
        // now.
        const std::uint64_t length = 20 * 60 * 1000;
        const std::uint64_t start = now_ms() + static_cast<std::uint64_t>(remaining_ms) - length;
        // The table is created on first use, so several publish calls add up to one table; cases
        // reset it to nullopt before publishing.
        next_due().with([&](std::optional<DueTable>& t) {
            if (!t) t.emplace();
            (*t)[key] = DueEntry{start, length};
        });
    }

    std::string tooltip_after_refresh() {
        refresh_tray(shell, *state);
        return text_of(handles.tray_icon);
    }

    TrayHandles handles;
};

// Remaining time is shown in whole minutes rounded down (3,599,999 ms is 59 min); anything under
// one minute, including zero and overdue timers, reads "any moment".
TEST_F(TrayRefresh, MinuteArithmeticAndSoon) {
    handles = make_tray();
    state->active->store(true);
    state->language->set("en");
    const std::pair<std::int64_t, std::string> cases[] = {
        {60000, "Wempo \u2014 Next: Drink water in 1 min"},
        {59999, "Wempo \u2014 Next: Drink water any moment"},
        {3599999, "Wempo \u2014 Next: Drink water in 59 min"},
        {3600000, "Wempo \u2014 Next: Drink water in 60 min"},
        {0, "Wempo \u2014 Next: Drink water any moment"},
        {-90000, "Wempo \u2014 Next: Drink water any moment"},
    };
    for (const auto& [remaining, tooltip] : cases) {
        next_due().set(std::nullopt);
        publish("water", remaining);
        EXPECT_EQ(tooltip_after_refresh(), tooltip) << remaining;
    }
}

// The timer is published with 5.5 min left, shown as 5 min. "en" gives English and "es" Spanish;
// any other language value, including "en-GB", "EN" and empty, falls back to Dutch.
TEST_F(TrayRefresh, TooltipFormsInTheirOrder) {
    handles = make_tray();
    struct Case {
        const char* what;
        bool active;
        std::optional<std::chrono::seconds> dnd_left;
        bool published;
        std::string language;
        std::string tooltip;
    };
    const Case cases[] = {
        {"stopped", false, std::nullopt, true, "en", "Wempo \u2014 paused"},
        {"stopped beats dnd", false, 10min, true, "es", "Wempo \u2014 en pausa"},
        {"dnd", true, 10min, true, "en", "Wempo \u2014 do not disturb"},
        {"dnd ending this instant is off", true, 0s, true, "en", "Wempo \u2014 Next: Drink water in 5 min"},
        {"past dnd is off", true, -1s, true, "en", "Wempo \u2014 Next: Drink water in 5 min"},
        {"no timers", true, std::nullopt, false, "en", "Wempo"},
        {"Dutch for en-GB", true, std::nullopt, true, "en-GB",
         "Wempo \u2014 Volgende: Water drinken over 5 min"},
        {"Dutch for EN", false, std::nullopt, true, "EN", "Wempo \u2014 gepauzeerd"},
        {"Dutch for empty", true, 1min, true, "", "Wempo \u2014 niet storen"},
        {"Spanish", true, std::nullopt, true, "es", "Wempo \u2014 Siguiente: Beber agua en 5 min"},
    };
    // A do-not-disturb with zero or negative time left counts as off, and stopped outranks it even
    // when it is live.
    for (const auto& c : cases) {
        state->active->store(c.active);
        state->dnd_until->set(c.dnd_left ? std::optional(shell.manual_clock.deadline_in(*c.dnd_left))
                                         : std::nullopt);
        state->language->set(c.language);
        next_due().set(std::nullopt);
        if (c.published) publish("water", 5 * 60000 + 30000);
        EXPECT_EQ(tooltip_after_refresh(), c.tooltip) << c.what;
    }
}

// Only the wall clock is moved 10 h, as across a sleep; the 30-minute do-not-disturb is then over
// although the monotonic clock has not advanced.
TEST_F(TrayRefresh, ADoNotDisturbThatASleepRanPastIsOff) {
    handles = make_tray();
    state->active->store(true);
    state->language->set("en");
    apply_dnd(shell, *state, 30);
    EXPECT_EQ(text_of(handles.tray_icon), "Wempo \u2014 do not disturb");
    shell.manual_clock.set_wall(shell.manual_clock.unix_time_now() + 10h);
    publish("water", 5 * 60000 + 30000);
    EXPECT_EQ(tooltip_after_refresh(), "Wempo \u2014 Next: Drink water in 5 min");
}

// Outside the work hours the countdowns restart at full length on every pass;
// the tooltip promises none of them.
TEST_F(TrayRefresh, OutsideTheWorkHoursNoCardIsPromised) {
    using namespace std::chrono;
    // Held for the whole test so the Monday wall times below are read in UTC against the 08:00 to
    // 22:00 hours.
    TimeZone utc("UTC0");
    handles = make_tray();
    state->active->store(true);
    state->language->set("en");
    state->schedule->set(Schedule{"08:00", "22:00", std::vector<bool>(7, true), true});
    const WallTime monday = sys_days{year{2026} / June / 1};
    struct Case {
        const char* what;
        WallTime at;
        bool page_says_outside;
        std::string tooltip;
    };
    // Either signal alone suppresses the countdown: the clock past 22:00 with no report yet, or
    // the page's outside report still set at 08:00; 19.5 min left inside shows as 19 min.
    const Case cases[] = {
        {"inside", monday + hours{12}, false, "Wempo \u2014 Next: 20-20-20 eyes in 19 min"},
        {"evening, before the page's report", monday + hours{22} + minutes{1}, false, "Wempo"},
        {"evening, reported", monday + hours{23}, true, "Wempo"},
        {"inside, an outside report not yet taken back", monday + hours{8}, true, "Wempo"},
    };
    for (const Case& c : cases) {
        shell.manual_clock.set_wall(c.at);
        state->outside_active->store(c.page_says_outside);
        next_due().set(std::nullopt);
        publish("ogen", 19 * 60000 + 30000);
        EXPECT_EQ(tooltip_after_refresh(), c.tooltip) << c.what;
    }
}

// A present but empty table reads the same as no table.
TEST_F(TrayRefresh, EmptyPublishedTableIsPlainWempo) {
    handles = make_tray();
    state->active->store(true);
    next_due().set(DueTable{});
    EXPECT_EQ(tooltip_after_refresh(), "Wempo");
}

// The timer with least time left is named, an overdue one included; a custom reminder shows its
// custom title, and a key with no reminder entry is shown as the raw key.
TEST_F(TrayRefresh, NamesTheSoonestWithCustomAndRemovedNames) {
    handles = make_tray();
    state->active->store(true);
    state->language->set("en");
    Reminder custom;
    custom.custom_title = "Stretch calves";
    custom.custom_subtitle = "Both legs";
    state->reminders->with([&](ReminderTable& t) { t["custom_1"] = custom; });

    struct Case {
        std::vector<std::pair<std::string, std::int64_t>> timers;
        std::string tooltip;
    };
    const Case cases[] = {
        {{{"water", 600000}, {"custom_1", 120000}, {"ogen", 300000}},
         "Wempo \u2014 Next: Stretch calves in 2 min"},
        {{{"water", 600000}, {"custom_gone", 60000}}, "Wempo \u2014 Next: custom_gone in 1 min"},
        {{{"water", 600000}, {"ogen", -5000}, {"adem", 1000}}, "Wempo \u2014 Next: 20-20-20 eyes any moment"},
    };
    for (const auto& c : cases) {
        next_due().set(std::nullopt);
        for (const auto& [key, left] : c.timers) publish(key, left);
        EXPECT_EQ(tooltip_after_refresh(), c.tooltip);
    }
}

TEST_F(TrayRefresh, MenuTextsFollowLanguageAndRunningState) {
    handles = make_tray();
    struct Case {
        std::string language;
        bool active;
        std::vector<std::string> texts;  // toggle, submenu, dnd_0, show, quit
    };
    const Case cases[] = {
        {"en", false, {"Start Wempo", "Do not disturb", "Off", "Open Wempo", "Quit"}},
        {"en", true, {"Pause Wempo", "Do not disturb", "Off", "Open Wempo", "Quit"}},
        {"es", true, {"Pausar Wempo", "No molestar", "Desactivar", "Abrir Wempo", "Salir"}},
        {"en-GB", true, {"Wempo pauzeren", "Niet storen", "Uit", "Wempo openen", "Afsluiten"}},
    };
    for (const auto& c : cases) {
        state->language->set(c.language);
        state->active->store(c.active);
        shell.clear_calls();
        refresh_tray(shell, *state);
        const std::vector<std::string> got = {text_of(handles.toggle), text_of(handles.dnd_submenu),
                                              text_of(handles.dnd_off), text_of(handles.show),
                                              text_of(handles.quit)};
        EXPECT_EQ(got, c.texts) << c.language;
        // Five menu texts, then the tooltip, nothing else.
        auto calls = shell.calls_snapshot();
        // Exactly six calls in fixed order: toggle text first, quit text fifth, tooltip last.
        ASSERT_EQ(calls.size(), 6u);
        EXPECT_EQ(calls[0], "set_menu_item_text " + std::to_string(handles.toggle) + " " + c.texts[0]);
        EXPECT_EQ(calls[4], "set_menu_item_text " + std::to_string(handles.quit) + " " + c.texts[4]);
        EXPECT_EQ(calls[5].rfind("set_tray_tooltip ", 0), 0u);
    }
}

// The fixture does not call make_tray here, so no handles are registered and neither refresh path
// touches the shell.
TEST_F(TrayRefresh, NothingHappensBeforeTheTrayExists) {
    state->active->store(true);
    refresh_tray(shell, *state);
    refresh_tray_off_main_thread(shell, *state);
    EXPECT_TRUE(shell.calls_snapshot().empty());
}

// Handle 9999 was never created; after an error on it the refresh still sets the quit text and the
// tooltip.
TEST_F(TrayRefresh, AShellErrorLeavesTheOtherTextsSet) {
    handles = make_tray();
    handles.dnd_submenu = 9999;  // no such entry: the fake answers with an error
    tray_handles().set(handles);
    state->language->set("en");
    refresh_tray(shell, *state);
    EXPECT_EQ(text_of(handles.quit), "Quit");
    EXPECT_EQ(text_of(handles.tray_icon), "Wempo \u2014 paused");
}

// The refresher thread must not hold tray_handles while the shell carries a
// change out: a main-thread refresh may be waiting for it at that moment.
class ProbingShell : public FakeShell {
public:
    // While the tooltip is being applied, another thread reads tray_handles; if the refresher
    // still held the handles that read would block and the 5-second wait would time out, leaving
    // handles_free false.
    std::string set_tray_tooltip(EntryHandle tray, const std::string& text) override {
        auto other = std::async(std::launch::async, [] { return tray_handles().get().has_value(); });
        handles_free = other.wait_for(5s) == std::future_status::ready;
        return FakeShell::set_tray_tooltip(tray, text);
    }
    bool handles_free = false;
};

// Not a fixture test, so it resets the handle table itself at both ends; only the toggle and icon
// are registered, and both still get their texts.
TEST(TrayRefreshOffMainThread, AppliesAfterReleasingTheHandles) {
    reset_tray_handles();
    ProbingShell shell;
    shell.state = make_default_state();
    TrayHandles h;
    h.toggle = shell.create_menu_item("toggle", "Wempo starten", true).handle;
    h.tray_icon = shell.create_tray_icon(TrayIconSettings{}).handle;
    tray_handles().set(h);
    shell.state->language->set("en");
    refresh_tray_off_main_thread(shell, *shell.state);
    EXPECT_TRUE(shell.handles_free);
    EXPECT_EQ(shell.entries_snapshot().at(h.toggle).text, "Start Wempo");
    EXPECT_EQ(shell.entries_snapshot().at(h.tray_icon).text, "Wempo \u2014 paused");
    reset_tray_handles();
}

// Thrown from the clock's sleep hook to break out of the refresh loop, which otherwise does not
// return.
struct StopLoop : std::runtime_error {
    StopLoop() : std::runtime_error("stop") {}
};

// The hook records how many tooltips were set at each sleep and stops the loop at the third; three
// 20-second sleeps account for the 60 s on the manual clock.
TEST_F(TrayRefresh, RefresherWaitsTwentySecondsBeforeEachRefresh) {
    handles = make_tray();
    state->language->set("en");
    state->active->store(true);
    std::vector<std::size_t> tooltips_at_sleep;
    shell.manual_clock.set_on_sleep([&](MonoTime) {
        tooltips_at_sleep.push_back(calls_starting("set_tray_tooltip").size());
        if (tooltips_at_sleep.size() == 3) throw StopLoop();
    });
    const MonoTime start = shell.manual_clock.monotonic_now();
    EXPECT_THROW(tray_refresh_loop(shell), StopLoop);
    EXPECT_EQ(shell.manual_clock.monotonic_now() - start, 60s);
    // Nothing before the first sleep; one refresh after each.
    EXPECT_EQ(tooltips_at_sleep, (std::vector<std::size_t>{0, 1, 2}));
    // The refreshes saw the active flag set, so the toggle offers to pause.
    EXPECT_EQ(text_of(handles.toggle), "Pause Wempo");
}

}  // namespace
}  // namespace wempo::testing
