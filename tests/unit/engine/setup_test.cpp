/*
 * Checks how the app reads its start arguments and how `setup_app` builds the tray through a fake
 * shell. The argument tests cover the exact `--autostart` match, the
 * `--resume=running|stopped,shown|hidden` option that takes priority over it, and the argument
 * list built for a restarted copy. The `Setup` fixture runs `setup_app` with thread bodies that
 * only record what they receive. The tests then check the order of shell calls, the menu tree, the
 * tray handles kept afterwards, the language of the texts, and the thread arguments. When any
 * entry fails to be created, every entry made so far is released and nothing further happens.
 */
#include "engine/setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tray.h"
#include "engine/tray_handles.h"
#include "tray_test_support.h"

namespace wempo::testing {
namespace {

// Only an argument equal to "--autostart" counts, and it counts at any position, even the first;
// other capitalisation, a single dash, a value, padding, a prefix, or one argument holding a space
// all fail.
TEST(LaunchedByAutostart, ExactWholeArgumentAnywhere) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"wempo", "--autostart"}, true},
        {{"wempo", "--minimized", "--autostart", "x"}, true},
        {{"--autostart"}, true},
        {{"wempo"}, false},
        {{}, false},
        {{"wempo", "--Autostart"}, false},
        {{"wempo", "--AUTOSTART"}, false},
        {{"wempo", "-autostart"}, false},
        {{"wempo", "--autostart=1"}, false},
        {{"wempo", " --autostart"}, false},
        {{"wempo", "x--autostart"}, false},
        {{"wempo --autostart"}, false},
    };
    for (const auto& [args, expected] : cases) {
        // Wrapping each argument in brackets makes a failure message show where arguments begin
        // and end, so "[wempo --autostart]" is told apart from "[wempo][--autostart]".
        std::string joined;
        for (auto& a : args) joined += "[" + a + "]";
        EXPECT_EQ(launched_by_autostart(args), expected) << joined;
    }
}

// A copy the program started again in its own place takes over how the one
// before it was; the sign-in entry and a plain start keep their meaning.
TEST(StartChoice, ResumeOverAutostartOverAPlainStart) {
    // The pair reads as {running, window shown}. A whole resume option decides both regardless of
    // where "--autostart" sits, the last resume wins, and a malformed resume is ignored so the
    // other arguments decide.
    const std::pair<std::vector<std::string>, StartChoice> cases[] = {
        {{"wempo"}, {false, true}},
        {{"wempo", "--autostart"}, {true, false}},
        {{"wempo", "--resume=running,shown"}, {true, true}},
        {{"wempo", "--autostart", "--resume=stopped,hidden"}, {false, false}},
        {{"wempo", "--resume=stopped,shown", "--autostart"}, {false, true}},
        {{"wempo", "--resume=running,hidden", "--resume=stopped,shown"}, {false, true}},
        // Not whole: as if it were not there.
        {{"wempo", "--resume=running"}, {false, true}},
        {{"wempo", "--autostart", "--resume=on,shown"}, {true, false}},
        {{"wempo", "--resume="}, {false, true}},
    };
    for (const auto& [args, expected] : cases) {
        std::string joined;
        for (auto& a : args) joined += "[" + a + "]";
        EXPECT_EQ(start_choice(args), expected) << joined;
    }
}

TEST(StartChoice, TheArgumentsToResumeKeepTheOthersAndCarryOneResume) {
    const std::vector<std::string> given{"/usr/bin/wempo", "--autostart", "--resume=stopped,shown", "x"};
    // Any earlier resume option is dropped, the other arguments keep their order, and a single
    // resume for the given choice is appended at the end, so reading the result back yields that
    // same choice.
    const std::vector<std::string> resumed = arguments_to_resume(given, {true, false});
    EXPECT_EQ(resumed,
              (std::vector<std::string>{"/usr/bin/wempo", "--autostart", "x", "--resume=running,hidden"}));
    EXPECT_EQ(start_choice(resumed), (StartChoice{true, false}));
    EXPECT_EQ(start_choice(arguments_to_resume({"wempo"}, {false, true})), (StartChoice{false, true}));
}

class Setup : public TrayTest {
protected:
    // Thread bodies that only record what they were given.
    SetupThreadBodies recording_bodies() {
        return SetupThreadBodies{
            [this](Shell& s) { refresher_shell = &s; },
            [this](Shell& s, std::shared_ptr<TivoloState> given) {
                scheduler_shell = &s;
                scheduler_state_given = std::move(given);
            },
        };
    }

    // An empty string means setup succeeded; any other value is the error text.
    std::string run_setup() { return setup_app(shell, shell.state, recording_bodies()); }

    const FakeEntry& entry_with_id(const std::string& id) {
        // The snapshot is taken again on every call, and the returned reference points into the
        // member map, so it stays valid only until the next call.
        entries = shell.entries_snapshot();
        for (auto& [h, e] : entries)
            if (e.id == id) return e;
        // Throwing makes a missing entry fail the test instead of returning a dangling reference.
        throw std::runtime_error("no entry " + id);
    }

    std::map<EntryHandle, FakeEntry> entries;
    Shell* refresher_shell = nullptr;
    Shell* scheduler_shell = nullptr;
    std::shared_ptr<TivoloState> scheduler_state_given;
};

TEST_F(Setup, BuildsTheMenuInOrderThenChoosesRefreshesAndStartsThreads) {
    ASSERT_EQ(run_setup(), "");
    auto calls = shell.calls_snapshot();
    // Children are created before their parent, so the submenu follows its four items and the tray
    // menu follows everything else; the tray icon comes last because it refers to the menu.
    const std::vector<std::string> creation(calls.begin(), calls.begin() + 10);
    EXPECT_EQ(creation, (std::vector<std::string>{
                            "create_menu_item toggle Wempo starten", "create_menu_item dnd_30 30 min",
                            "create_menu_item dnd_60 60 min", "create_menu_item dnd_120 120 min",
                            "create_menu_item dnd_0 Uit", "create_submenu Niet storen",
                            "create_menu_separator", "create_menu_item show Wempo openen",
                            "create_menu_item quit Afsluiten", "create_tray_menu"}));
    EXPECT_EQ(calls[10], "create_tray_icon Wempo");
    // Not started at sign-in: the window is shown, then one refresh, then the threads.
    const std::vector<std::string> rest(calls.begin() + 11, calls.end());
    // The numbers are entry handles in creation order: toggle is 1, dnd_0 is 5, the submenu is 6,
    // show is 8 and quit is 9; the minute items get no new text.
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "find_window main", "show_window main", "unminimize_window main", "focus_window main",
                        "set_menu_item_text 1 Wempo starten", "set_menu_item_text 6 Niet storen",
                        "set_menu_item_text 5 Uit", "set_menu_item_text 8 Wempo openen",
                        "set_menu_item_text 9 Afsluiten", "set_tray_tooltip Wempo \u2014 gepauzeerd",
                        "spawn_thread", "spawn_thread"}));
    // A plain start leaves reminders stopped, which is why the tooltip ends in "gepauzeerd".
    EXPECT_FALSE(state->active->load());
    EXPECT_FALSE(state->restart_timers->load());
}

TEST_F(Setup, TheTrayIconAndTheMenuStructure) {
    ASSERT_EQ(run_setup(), "");
    entries = shell.entries_snapshot();
    const FakeEntry* tray = nullptr;
    const FakeEntry* menu = nullptr;
    EntryHandle menu_handle = 0;
    for (auto& [h, e] : entries) {
        if (e.kind == "tray") tray = &e;
        if (e.kind == "menu") menu = &e, menu_handle = h;
        EXPECT_TRUE(e.enabled) << e.kind << " " << e.id;
        EXPECT_FALSE(e.released);
    }
    ASSERT_TRUE(tray && menu);
    EXPECT_EQ(tray->tray.menu, menu_handle);
    EXPECT_EQ(tray->tray.tooltip, "Wempo");
    EXPECT_TRUE(tray->tray.use_default_icon);
    // With the menu kept off the left click, a left click reaches the icon handler and shows the
    // window, while a right click leaves it hidden, as the clicks below check.
    EXPECT_FALSE(tray->tray.menu_on_left_click);
    ASSERT_TRUE(tray->tray.on_icon_event && tray->tray.on_menu_event);

    auto kinds_and_ids = [&](const std::vector<EntryHandle>& hs) {
        std::vector<std::string> out;
        for (auto h : hs) out.push_back(entries.at(h).kind + ":" + entries.at(h).id);
        return out;
    };
    EXPECT_EQ(kinds_and_ids(menu->children),
              (std::vector<std::string>{"item:toggle", "submenu:", "separator:", "item:show", "item:quit"}));
    const FakeEntry& submenu = entries.at(menu->children[1]);
    EXPECT_EQ(kinds_and_ids(submenu.children),
              (std::vector<std::string>{"item:dnd_30", "item:dnd_60", "item:dnd_120", "item:dnd_0"}));

    // Setup records the handles of the entries it made, so the tray handlers can later update
    // them.
    const auto h = tray_handles().get();
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(entries.at(h->toggle).id, "toggle");
    EXPECT_EQ(h->dnd_submenu, menu->children[1]);
    EXPECT_EQ(entries.at(h->dnd_off).id, "dnd_0");
    EXPECT_EQ(entries.at(h->show).id, "show");
    EXPECT_EQ(entries.at(h->quit).id, "quit");
    EXPECT_EQ(entries.at(h->tray_icon).kind, "tray");

    // The icon's handlers reach the tray handlers.
    shell.hide_window("main");
    tray->tray.on_icon_event(
        TrayIconEvent{TrayIconEvent::Kind::Click, TrayMouseButton::Right, TrayButtonState::Up});
    EXPECT_FALSE(shell.window_visible("main"));
    tray->tray.on_icon_event(
        TrayIconEvent{TrayIconEvent::Kind::Click, TrayMouseButton::Left, TrayButtonState::Up});
    EXPECT_TRUE(shell.window_visible("main"));
    // The menu handler gets the item id; "toggle" switches reminders on from the stopped state a
    // plain start leaves.
    tray->tray.on_menu_event("toggle");
    EXPECT_TRUE(state->active->load());
}

TEST_F(Setup, EnglishTextsByTheTimeItReturnsAndTheDndChoicesKeepTheirs) {
    state->language->set("en");
    ASSERT_EQ(run_setup(), "");
    EXPECT_EQ(entry_with_id("toggle").text, "Start Wempo");
    EXPECT_EQ(entry_with_id("dnd_0").text, "Off");
    EXPECT_EQ(entry_with_id("show").text, "Open Wempo");
    EXPECT_EQ(entry_with_id("quit").text, "Quit");
    EXPECT_EQ(entry_with_id("dnd_30").text, "30 min");
    EXPECT_EQ(entry_with_id("dnd_60").text, "60 min");
    EXPECT_EQ(entry_with_id("dnd_120").text, "120 min");
    // Both the submenu and the tooltip are looked up by their recorded handles, since neither one
    // has an id of its own.
    EXPECT_EQ(shell.entries_snapshot().at(tray_handles().get()->dnd_submenu).text, "Do not disturb");
    EXPECT_EQ(shell.entries_snapshot().at(tray_handles().get()->tray_icon).text, "Wempo \u2014 paused");
}

TEST_F(Setup, AutostartRunsRemindersWithTheWindowHiddenAndRefreshesTwice) {
    for (const auto& args : {std::vector<std::string>{"wempo", "--autostart"},
                             std::vector<std::string>{"--autostart", "wempo", "--x"}}) {
        // Handles, flags and recorded calls are cleared so that each pass checks only its own run
        // of setup.
        reset_tray_handles();
        state->active->store(false);
        state->restart_timers->store(false);
        shell.arguments = args;
        shell.clear_calls();
        state->language->set("es");
        ASSERT_EQ(run_setup(), "");
        EXPECT_TRUE(state->active->load());
        EXPECT_TRUE(state->restart_timers->load());
        EXPECT_TRUE(calls_starting("show_window").empty());
        EXPECT_TRUE(calls_starting("find_window").empty());
        // Autostart sets the tooltip twice, both times without the paused suffix, because
        // reminders are already running.
        EXPECT_EQ(calls_starting("set_tray_tooltip"),
                  (std::vector<std::string>{"set_tray_tooltip Wempo", "set_tray_tooltip Wempo"}));
        // While running, the toggle offers to pause, here in Spanish.
        EXPECT_EQ(entry_with_id("toggle").text, "Pausar Wempo");
        EXPECT_EQ(calls_starting("spawn_thread").size(), 2u);
    }
}

TEST_F(Setup, AResumedStartRunsRemindersAndShowsTheWindowAsTheCopyBeforeDid) {
    // The resume option overrides autostart's hidden window, so the window is shown even though
    // "--autostart" is present.
    shell.arguments = {"wempo", "--autostart", "--resume=running,shown"};
    ASSERT_EQ(run_setup(), "");
    EXPECT_TRUE(state->active->load());
    EXPECT_EQ(calls_starting("show_window"), (std::vector<std::string>{"show_window main"}));

    reset_tray_handles();
    state->active->store(false);
    shell.clear_calls();
    shell.arguments = {"wempo", "--resume=stopped,hidden"};
    ASSERT_EQ(run_setup(), "");
    EXPECT_FALSE(state->active->load());
    EXPECT_TRUE(calls_starting("show_window").empty());
}

TEST_F(Setup, ThreadsGetTheShellAndTheSchedulerTheStateItself) {
    ASSERT_EQ(run_setup(), "");
    EXPECT_EQ(shell.spawned_count(), 2u);
    shell.run_spawned_threads();
    EXPECT_EQ(refresher_shell, &shell);
    EXPECT_EQ(scheduler_shell, &shell);
    // The very state, so every cell the scheduler uses is the state's own.
    ASSERT_NE(scheduler_state_given, nullptr);
    // The scheduler thread must receive the very same state object, not a copy, so its cells, such
    // as the reminder table, are the ones the shell uses.
    EXPECT_EQ(scheduler_state_given.get(), state);
    EXPECT_EQ(scheduler_state_given->reminders, shell.state->reminders);
}

TEST_F(Setup, AFailedCreationReleasesEverythingAndStopsThere) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"toggle", 0}, {"dnd_60", 2}, {"dnd_0", 4}, {"submenu", 5}, {"separator", 6},
        {"show", 7},   {"quit", 8},   {"menu", 9},  {"tray", 10},
    };
    for (const auto& [failing, made_before] : cases) {
        // Each case uses a new shell, so entries and calls from an earlier case are not counted.
        FakeShell fresh;
        fresh.state = make_default_state();
        // Autostart would switch reminders on after a success, so `active` staying false shows
        // that setup stopped at the failure.
        fresh.arguments = {"wempo", "--autostart"};
        fresh.fail_create_at = failing;
        reset_tray_handles();
        const std::string error = setup_app(fresh, fresh.state, recording_bodies());
        EXPECT_FALSE(error.empty()) << failing;
        EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
        const auto made = fresh.entries_snapshot();
        EXPECT_EQ(made.size(), made_before) << failing;
        EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](auto& e) { return e.second.released; }))
            << failing;
        EXPECT_FALSE(tray_handles().get().has_value()) << failing;
        EXPECT_EQ(fresh.spawned_count(), 0u) << failing;
        EXPECT_FALSE(fresh.state->active->load()) << failing;
        // No window is shown and no text is set, so a failed creation returns before any refresh.
        for (const auto& call : fresh.calls_snapshot()) {
            EXPECT_EQ(call.find("show_window"), std::string::npos) << failing;
            EXPECT_EQ(call.find("set_"), std::string::npos) << failing;
        }
    }
}

}  // namespace
}  // namespace wempo::testing
