/*
 * Drives the tray's event handlers against a FakeShell and checks both the state they leave and
 * the shell calls and page events they record: the do-not-disturb minute parser, each menu id
 * handled by handle_tray_menu_event, apply_dnd, stop_reminders and the icon click handler. Menu
 * handlers are expected to refresh the tray tooltip first and only then emit one event to the
 * pages, and unknown ids or clicks must leave the shell untouched. Every fixture test starts from
 * a fresh default state with the six tray entries registered and the language set to English.
 */
#include "engine/tray_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "engine/tray.h"
#include "tray_test_support.h"

namespace wempo::testing {
namespace {

using namespace std::chrono_literals;

// The table pins the accepted form: at most one leading plus, then decimal digits only; a sign,
// space, letter or second plus anywhere gives 0, which means off. Leading zeros are allowed ("007"
// is 7), and the value must fit in 64 bits: "18446744073709551615" is the largest, one more is 0.
TEST(DndMinutes, DigitsWithOneOptionalPlusElseOff) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"30", 30},
        {"+30", 30},
        {"0", 0},
        {"007", 7},
        {"-5", 0},
        {"", 0},
        {"+", 0},
        {"++5", 0},
        {"abc", 0},
        {"12a", 0},
        {" 5", 0},
        {"18446744073709551615", kMax},
        {"18446744073709551616", 0},
        {"123456789012345678901", 0},  // 21 digits
    };
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(dnd_minutes_from_text(text), minutes) << "'" << text << "'";
}

class TrayEvents : public TrayTest {
protected:
    // The tray entries are registered before any handler runs, so refreshes inside the handlers
    // have something to write to.
    void SetUp() override {
        TrayTest::SetUp();
        handles = make_tray();
        state->language->set("en");
    }
    TrayHandles handles;
};

TEST_F(TrayEvents, DndIdsSetTheirMinutesAndTellThePages) {
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"dnd_30", 30},
        {"dnd_120", 120},
        {"dnd_+30", 30},
        {"dnd_-5", 0},
        {"dnd_", 0},
        {"dnd_abc", 0},
        {"dnd_123456789012345678901", 0},
        {"dnd_0", 0},
    };
    for (const auto& [id, minutes] : cases) {
        // Starting each case from a live 5-minute do-not-disturb shows that a zero or unparseable
        // id clears it rather than merely leaving it unset.
        state->dnd_until->set(shell.manual_clock.deadline_in(5min));  // replaced, never extended
        shell.clear_calls();
        handle_tray_menu_event(shell, id);
        const auto until = state->dnd_until->get();
        // Ids that do not parse behave like "dnd_0": off, yet still exactly one dnd-changed event,
        // carrying 0.
        if (minutes == 0)
            EXPECT_FALSE(until.has_value()) << id;
        else
            EXPECT_EQ(until, shell.manual_clock.deadline_in(std::chrono::minutes(minutes))) << id;
        const auto events = shell.events_snapshot();
        ASSERT_EQ(events.size(), 1u) << id;
        EXPECT_EQ(events[0].first, "dnd-changed");
        EXPECT_EQ(events[0].second, nlohmann::json(minutes));
        // The tray is refreshed before the pages hear of it.
        const auto calls = shell.calls_snapshot();
        ASSERT_GE(calls.size(), 2u);
        // rfind with position 0 is a starts-with test: the second-to-last call must be the
        // tooltip, the last the emit.
        EXPECT_EQ(calls[calls.size() - 2].rfind("set_tray_tooltip", 0), 0u) << id;
        EXPECT_EQ(calls.back().rfind("emit_event dnd-changed", 0), 0u) << id;
    }
}

// While stopped, "paused" outranks do-not-disturb in the tooltip; starting with the toggle keeps
// the do-not-disturb, which then shows.
TEST_F(TrayEvents, SixtyMinutesWhileStoppedKeepsThePausedTooltip) {
    handle_tray_menu_event(shell, "dnd_60");
    EXPECT_FALSE(state->active->load());
    EXPECT_TRUE(state->dnd_until->get().has_value());
    EXPECT_EQ(text_of(handles.tray_icon), "Wempo \u2014 paused");
    handle_tray_menu_event(shell, "toggle");
    EXPECT_EQ(text_of(handles.tray_icon), "Wempo \u2014 do not disturb");
}

// The largest minute count saturates both clocks at their maximum instead of overflowing, and a
// later smaller value replaces it outright.
TEST_F(TrayEvents, ApplyDndBeyondTheClockLastsAsLongAsTheClock) {
    apply_dnd(shell, *state, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(state->dnd_until->get(), (Deadline{MonoTime::max(), WallTime::max()}));
    apply_dnd(shell, *state, 30);
    EXPECT_EQ(state->dnd_until->get(), shell.manual_clock.deadline_in(30min));
    apply_dnd(shell, *state, 0);
    EXPECT_FALSE(state->dnd_until->get().has_value());
}

// The published due table, a do-not-disturb and a snooze are seeded so the second toggle can be
// seen clearing the first and keeping the other two.
TEST_F(TrayEvents, ToggleTwiceStartsThenStops) {
    next_due().set(DueTable{{"water", {1, 2}}});
    state->dnd_until->set(shell.manual_clock.deadline_in(10min));
    state->snoozed_until->with([&](auto& m) { m["ogen"] = shell.manual_clock.deadline_in(1min); });

    handle_tray_menu_event(shell, "toggle");
    EXPECT_TRUE(state->active->load());
    EXPECT_TRUE(state->restart_timers->load());
    EXPECT_EQ(text_of(handles.toggle), "Pause Wempo");

    state->restart_timers->store(false);  // as the scheduler would
    handle_tray_menu_event(shell, "toggle");
    EXPECT_FALSE(state->active->load());
    // Stopping does not ask the scheduler to restart its timers, unlike starting.
    EXPECT_FALSE(state->restart_timers->load());
    EXPECT_FALSE(next_due().get().has_value());
    EXPECT_EQ(text_of(handles.toggle), "Start Wempo");
    EXPECT_EQ(text_of(handles.tray_icon), "Wempo \u2014 paused");
    // Stopping leaves do-not-disturb and the snoozes alone.
    EXPECT_TRUE(state->dnd_until->get().has_value());
    EXPECT_EQ(state->snoozed_until->get().size(), 1u);

    // Each time the tray is refreshed before the pages hear of the change.
    std::vector<std::string> tail;
    // Only tooltip and emit calls are kept, so the menu-text calls in between do not affect the
    // comparison.
    for (const auto& call : shell.calls_snapshot())
        if (call.rfind("set_tray_tooltip", 0) == 0 || call.rfind("emit_event", 0) == 0) tail.push_back(call);
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "set_tray_tooltip Wempo \u2014 do not disturb", "emit_event active-changed true",
                        "set_tray_tooltip Wempo \u2014 paused", "emit_event active-changed false"}));

    const auto events = shell.events_snapshot();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(std::string("active-changed"), nlohmann::json(true)));
    EXPECT_EQ(events[1], std::make_pair(std::string("active-changed"), nlohmann::json(false)));
}

TEST_F(TrayEvents, StoppingHidesThePopupAtOnce) {
    for (bool popup_exists : {true, false}) {
        shell.windows =
            popup_exists ? std::vector<std::string>{"main", "popup"} : std::vector<std::string>{"main"};
        state->active->store(true);
        shell.clear_calls();
        stop_reminders(shell, *state);
        auto calls = shell.calls_snapshot();
        // Gives the index of the first matching call, or calls.size() when absent, so comparing
        // with the size tests presence.
        auto at = [&](const std::string& line) {
            return std::find(calls.begin(), calls.end(), line) - calls.begin();
        };
        if (popup_exists) {
            EXPECT_EQ(shell.scripts_snapshot(), std::vector<std::string>{"hidePopupAnim()"});
            // The hide animation script is run on the popup before the window itself is hidden.
            EXPECT_LT(at("run_window_script popup hidePopupAnim()"), at("hide_window popup"));
            EXPECT_LT(at("hide_window popup"), static_cast<long>(calls.size()));
        } else {
            EXPECT_TRUE(shell.scripts_snapshot().empty());
            // With no popup window there is neither a script nor a hide call.
            EXPECT_EQ(at("hide_window popup"), static_cast<long>(calls.size()));
        }
        EXPECT_TRUE(shell.events_snapshot().empty()) << "only the menu handler tells the pages";
    }
}

TEST_F(TrayEvents, ShowQuitAndUnknownIds) {
    handle_tray_menu_event(shell, "show");
    EXPECT_TRUE(shell.window_visible("main"));
    EXPECT_FALSE(shell.exit_code().has_value());

    shell.clear_calls();
    // Ids match exactly: different case, a trailing space, "dnd" without an underscore and unknown
    // ids all make no shell call and do not start reminders.
    for (const char* id : {"", "Toggle", "dnd", "show ", "quit_now"}) handle_tray_menu_event(shell, id);
    EXPECT_TRUE(shell.calls_snapshot().empty());
    EXPECT_FALSE(state->active->load());

    // Quitting sets exit code 0 and tells the pages nothing.
    handle_tray_menu_event(shell, "quit");
    EXPECT_EQ(shell.exit_code(), 0);
    EXPECT_TRUE(shell.events_snapshot().empty());
}

// Only a left-button click on release opens the main window; the window is hidden before each case
// so opening is visible.
TEST_F(TrayEvents, OnlyALeftClickReleasedOpensTheWindow) {
    using K = TrayIconEvent::Kind;
    using B = TrayMouseButton;
    using S = TrayButtonState;
    const std::pair<TrayIconEvent, bool> cases[] = {
        {{K::Click, B::Left, S::Up}, true},        {{K::Click, B::Left, S::Down}, false},
        {{K::Click, B::Right, S::Up}, false},      {{K::Click, B::Middle, S::Up}, false},
        {{K::DoubleClick, B::Left, S::Up}, false}, {{K::Enter, B::Left, S::Up}, false},
        {{K::Move, B::Left, S::Up}, false},        {{K::Leave, B::Left, S::Up}, false},
    };
    for (const auto& [event, opens] : cases) {
        shell.hide_window("main");
        shell.clear_calls();
        handle_tray_icon_event(shell, event);
        EXPECT_EQ(shell.window_visible("main"), opens);
        // Opening finds the main window, then shows, unminimizes and focuses it, in that order.
        if (opens)
            EXPECT_EQ(shell.calls_snapshot(),
                      (std::vector<std::string>{"find_window main", "show_window main",
                                                "unminimize_window main", "focus_window main"}));
        else
            EXPECT_TRUE(shell.calls_snapshot().empty());
    }
}

}  // namespace
}  // namespace wempo::testing
