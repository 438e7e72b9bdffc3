// The preview and one-time popups, snooze and skip, hiding, the snooze table.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "command_harness.h"
#include "commands/args.h"
#include "core/data_files.h"
#include "core/tracking_format.h"
#include "engine/popup_queue.h"
#include "engine/popup_scripts.h"
#include "engine/tray_events.h"
#include "time_zone.h"

namespace wempo::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::minutes;

// True if any script run in the "popup" window contains part, e.g. the data JSON of a preview.
bool some_script_contains(CommandHarness& h, const std::string& part) {
    auto scripts = h.shell.scripts_snapshot("popup");
    return std::any_of(scripts.begin(), scripts.end(),
                       [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// Counts recorded calls that equal call exactly, e.g. "show_window popup".
std::size_t count_calls(CommandHarness& h, const std::string& call) {
    auto calls = h.shell.calls_snapshot();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// "EN" and "fr" get the same texts as "nl", so only exactly "en" and "es" pick their own texts and
// any other value gets the nl texts.
TEST(TestPopup, AnswersAtOnceThenShowsThePreviewInTheStoredLanguage) {
    struct Case {
        const char* language;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        {"en", "This is how your wempo looks.", "Right here, for this long."},
        {"es", "Así se ve tu aviso.", "Justo aquí, durante este tiempo."},
        {"nl", "Zo ziet je melding eruit.", "Precies hier, en zo lang."},
        {"EN", "Zo ziet je melding eruit.", "Precies hier, en zo lang."},
        {"fr", "Zo ziet je melding eruit.", "Precies hier, en zo lang."},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        h.state->language->set(c.language);
        h.state->popup_duration->set(3);
        // Neither stopped reminders nor do-not-disturb hold the preview back.
        h.call("set_dnd", {{"minutes", 30u}});
        // Clearing the calls here leaves only the preview's own calls to be counted.
        h.shell.clear_calls();
        Outcome out = h.call("test_popup");
        EXPECT_EQ(out.value, json(nullptr)) << c.language;
        // The command answers before anything is shown: one thread is spawned, and the calling
        // thread shows no window.
        EXPECT_EQ(h.shell.spawned_count(), 1u);
        EXPECT_EQ(count_calls(h, "show_window popup"), 0u) << "nothing is shown on the main thread";
        // The change to 99 comes after the call but before the thread runs. The script still
        // carries 3, so the duration is read when the command runs.
        h.state->popup_duration->set(99);  // a later change is not seen
        h.shell.run_spawned_threads();
        EXPECT_TRUE(some_script_contains(h, popup_data_json("test", c.title, c.subtitle, 3))) << c.language;
        EXPECT_EQ(count_calls(h, "show_window popup"), 1u);
        EXPECT_FALSE(h.shell.window_visible("popup")) << "hidden again after its time";
    }
}

TEST(TestPopup, NeverWaitsForTheRunningPopup) {
    CommandHarness h;
    // Holding popup_lock stands in for a popup on screen, so the popup thread cannot show anything
    // yet. It is unlocked before run_spawned_threads, which would otherwise block on it.
    std::unique_lock<std::mutex> showing(popup_lock());  // a popup is on screen
    Outcome a = h.call("test_popup");
    Outcome b = h.call("test_popup");
    EXPECT_EQ(a.value, json(nullptr));
    EXPECT_EQ(b.value, json(nullptr));
    EXPECT_EQ(count_calls(h, "show_window popup"), 0u);
    showing.unlock();
    h.shell.run_spawned_threads();
    // At least one, not two: the second preview may replace the first while it waits.
    EXPECT_GE(count_calls(h, "show_window popup"), 1u);
}

// Waits for another thread's work; the bound is only for a test that fails.
bool wait_until(const std::function<bool()>& done) {
    // Polls every 10 ms for up to 30 seconds. done() is checked once more after the bound, so a
    // result landing at the last moment still counts.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        if (done()) return true;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return done();
}

// The popup durations that the prepare scripts announced, in order.
std::vector<std::uint64_t> shown_durations(CommandHarness& h) {
    std::vector<std::uint64_t> out;
    for (const auto& script : h.shell.scripts_snapshot("popup")) {
        auto at = script.find("\"duration\":");
        // 11 is the length of "\"duration\":". stoull stops at the first non-digit, and the
        // milliseconds are divided by 1000, so "\"duration\":3000," gives 3.
        if (at != std::string::npos) out.push_back(std::stoull(script.substr(at + 11)) / 1000);
    }
    return out;
}

TEST(PopupQueue, ABurstOfPreviewsKeepsOneThreadAndOneWaitingPreview) {
    CommandHarness h;
    std::unique_lock<std::mutex> showing(popup_lock());  // a reminder popup is on screen
    h.state->popup_duration->set(1);
    h.call("test_popup");
    // The popup thread takes the first preview and waits for its turn.
    std::thread popup_thread([&] { h.shell.run_spawned_threads(); });
    // A waiting count of 0 shows the thread has taken the first preview, the one with duration 1.
    // The ASSERT stops the test here rather than racing on.
    ASSERT_TRUE(wait_until([] { return waiting_popup_count() == 0; }));
    // 300 previews with durations 2 to 301; each replaces the waiting one, so only 1 and then 301
    // are shown.
    for (std::uint64_t d = 2; d <= 301; ++d) {
        h.state->popup_duration->set(d);
        EXPECT_EQ(h.call("test_popup").value, json(nullptr));
    }
    EXPECT_EQ(count_calls(h, "spawn_thread"), 1u) << "one popup thread for the whole burst";
    EXPECT_EQ(waiting_popup_count(), 1u) << "each newer preview replaced the waiting one";
    showing.unlock();
    // Joined before the scripts are read, so every show has been recorded.
    popup_thread.join();
    EXPECT_EQ(shown_durations(h), (std::vector<std::uint64_t>{1, 301}));
    EXPECT_EQ(waiting_popup_count(), 0u);

    // The thread ended with the queue; the next preview starts a new one.
    h.call("test_popup");
    EXPECT_EQ(count_calls(h, "spawn_thread"), 2u);
}

TEST(PopupQueue, KeepsTheNewestOneTimePopupsAndSaysWhatItDrops) {
    CommandHarness h;
    h.state->active->store(true);
    // Five more one-time popups than the queue keeps. No thread runs while they are asked for, so
    // all of them wait.
    const std::size_t asked = kMaxWaitingOncePopups + 5;
    ::testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < asked; ++i) {
        h.state->popup_duration->set(i + 1);
        h.call("show_once_popup", {{"title", "T" + std::to_string(i)}, {"subtitle", "S"}});
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_calls(h, "spawn_thread"), 1u);
    EXPECT_EQ(waiting_popup_count(), kMaxWaitingOncePopups);
    EXPECT_EQ(static_cast<std::size_t>(std::count(errors.begin(), errors.end(), '\n')),
              asked - kMaxWaitingOncePopups)
        << errors;
    EXPECT_NE(errors.find("oldest"), std::string::npos) << errors;

    // A preview waits beside them without pushing any out.
    h.state->popup_duration->set(99);
    h.call("test_popup");
    EXPECT_EQ(waiting_popup_count(), kMaxWaitingOncePopups + 1);
    h.shell.run_spawned_threads();
    std::vector<std::uint64_t> expected;
    // With asked = max + 5, durations 6 through max + 5 are shown, then 99; the first five were
    // dropped.
    for (std::size_t i = asked - kMaxWaitingOncePopups; i < asked; ++i) expected.push_back(i + 1);
    expected.push_back(99);
    EXPECT_EQ(shown_durations(h), expected) << "the oldest went, the rest in the order asked";
}

TEST(PopupQueue, StoppingRemindersDropsWhatWaits) {
    // Reminders are stopped both by the command and by the stop_reminders function the tray uses.
    // Either way, the preview and both one-time popups waiting are dropped.
    for (const char* stop : {"stop_tivolo", "tray"}) {
        CommandHarness h;
        h.state->active->store(true);
        h.call("test_popup");
        h.call("show_once_popup", {{"title", "A"}, {"subtitle", "S"}});
        h.call("show_once_popup", {{"title", "B"}, {"subtitle", "S"}});
        ASSERT_EQ(waiting_popup_count(), 3u);
        if (std::string(stop) == "tray")
            stop_reminders(h.shell, *h.state);
        else
            h.call(stop);
        EXPECT_EQ(waiting_popup_count(), 0u) << stop;
        // Clearing the calls here means only what the popup thread does afterwards is counted.
        h.shell.clear_calls();
        h.shell.run_spawned_threads();
        EXPECT_EQ(count_calls(h, "show_window popup"), 0u) << stop << ": the preview is dropped too";
    }
}

TEST(PopupQueue, APopupThreadThatCannotStartDropsThePopupAndTheProgramGoesOn) {
    CommandHarness h;
    h.state->active->store(true);
    // Every spawn fails. Each call still answers null and writes one stderr line mentioning
    // "failed to spawn", and the process is not asked to exit.
    h.shell.refuse_threads = true;
    ::testing::internal::CaptureStderr();
    Outcome a = h.call("test_popup");
    Outcome b = h.call("show_once_popup", {{"title", "A"}, {"subtitle", "S"}});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.value, json(nullptr));
    EXPECT_EQ(b.value, json(nullptr));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_NE(errors.find("failed to spawn"), std::string::npos) << errors;
    EXPECT_EQ(h.shell.exit_code(), std::nullopt);
    // The queue is emptied after the failed spawn, which is why the later preview, with threads
    // allowed again, starts a thread and shows.
    EXPECT_EQ(waiting_popup_count(), 0u);

    h.shell.refuse_threads = false;
    h.call("test_popup");
    h.shell.run_spawned_threads();
    EXPECT_EQ(count_calls(h, "show_window popup"), 1u) << "the queue is not left stuck";
}

TEST(ShowOncePopup, DroppedDuringDoNotDisturbElseShownAsOnce) {
    CommandHarness h;
    h.state->active->store(true);
    // Do-not-disturb for 30 minutes drops the one-time popup when it is asked for: no thread, no
    // call, and nothing shown later.
    h.call("set_dnd", {{"minutes", 30u}});
    h.shell.clear_calls();
    EXPECT_EQ(h.call("show_once_popup", {{"title", "Call mum"}, {"subtitle", "at 12"}}).value, json(nullptr));
    EXPECT_EQ(h.shell.spawned_count(), 0u);
    EXPECT_TRUE(h.shell.calls_snapshot().empty()) << "dropped, nothing later either";

    // Advancing exactly 30 minutes reaches the end, and the popup then shows.
    h.shell.manual_clock.advance(minutes(30));  // the end itself no longer holds
    h.call("show_once_popup", {{"title", "Call mum"}, {"subtitle", "at 12"}});
    ASSERT_EQ(h.shell.spawned_count(), 1u);
    h.shell.run_spawned_threads();
    // 5 is the popup duration a fresh harness starts with.
    EXPECT_TRUE(some_script_contains(h, popup_data_json("once", "Call mum", "at 12", 5)));
    EXPECT_EQ(count_calls(h, "show_window popup"), 1u);
}

TEST(ShowOncePopup, GivenUpWhileWaitingWhenRemindersStop) {
    // While the popup waits for its turn, reminders being off drops it: it shows only when active
    // is true.
    for (bool running : {true, false}) {
        CommandHarness h;
        h.state->active->store(running);
        // The previous popup was hidden just now, so this one waits for its turn.
        last_popup_hidden().set(h.shell.manual_clock.monotonic_now());
        h.call("show_once_popup", {{"title", "T"}, {"subtitle", "S"}});
        h.shell.run_spawned_threads();
        EXPECT_EQ(count_calls(h, "show_window popup"), running ? 1u : 0u) << running;
    }
}

// length is the expected snooze length. counted means today's snoozed count gets the key,
// snoozed_key means an entry in snoozed_until, and snoozed_once an entry in snoozed_once. refused
// means the command rejects, though the popup is dismissed all the same.
struct SnoozeCase {
    std::string rtype;
    std::uint64_t snooze_minutes;
    minutes length;
    bool counted;
    bool snoozed_key;
    bool snoozed_once;
    bool refused = false;
    std::string title = "T";
};

// A table with a custom reminder and without "lopen", as after the user
// added the one and removed the other.
void add_tea_remove_lopen(CommandHarness& h) {
    h.call("add_custom_reminder",
           {{"name", "custom_tea"}, {"title", "Tea"}, {"subtitle", "A cup"}, {"interval", 60u}});
    h.call("remove_reminder", {{"name", "lopen"}});
}

// A snooze of 0 minutes is stored as one minute. "test" is neither counted nor snoozed, and "once"
// is kept in snoozed_once with its texts. The empty, case-changed, removed and overlong keys are
// refused.
TEST(SnoozePopup, DismissesAndActsByPopupType) {
    const std::string long_title(kTextArgLimit + 1, 'x');
    const SnoozeCase cases[] = {
        {"test", 5, minutes(0), false, false, false},
        {"once", 5, minutes(5), false, false, true},
        {"once", 0, minutes(1), false, false, true},
        {"water", 5, minutes(5), true, true, false},
        {"water", 0, minutes(1), true, true, false},  // 0 means one minute
        {"custom_tea", 7, minutes(7), true, true, false},
        // A reminder's own texts are dropped, so their length does not matter.
        {"water", 5, minutes(5), true, true, false, false, long_title},
        // Only a key in the table is counted or snoozed; the popup ends all the same.
        {"", 7, minutes(7), false, false, false, true},
        {"Test", 5, minutes(5), false, false, false, true},
        {"lopen", 5, minutes(5), false, false, false, true},
        {std::string(kTextArgLimit * 4, 'k'), 5, minutes(5), false, false, false, true},
        // A one-time popup keeps its texts, so they are bounded.
        {"once", 5, minutes(5), false, false, false, true, long_title},
    };
    for (const SnoozeCase& c : cases) {
        CommandHarness h;
        add_tea_remove_lopen(h);
        // set_today fixes the tracking day, so the counts land under "2026-12-16".
        h.call("set_today", {{"today", "2026-12-16"}});
        h.state->snooze_duration->set(c.snooze_minutes);
        // The flag is cleared first, so finding it set afterwards shows this call set it, even
        // when the call was refused.
        h.state->popup_dismissed->store(false);
        Outcome out = h.call("snooze_popup", {{"rtype", c.rtype}, {"title", c.title}, {"subtitle", "S"}});
        // The key is cut to 20 characters, because some keys are kTextArgLimit * 4 characters
        // long.
        std::string label = "'" + c.rtype.substr(0, 20) + "' " + std::to_string(c.snooze_minutes) +
                            " title " + std::to_string(c.title.size());
        if (c.refused) {
            ASSERT_TRUE(out.error.has_value()) << label;
            EXPECT_NE(out.error->find("`snooze_popup`"), std::string::npos) << *out.error;
            // The error stays under 300 characters even for a key four times the text limit.
            EXPECT_LT(out.error->size(), 300u) << "the reply does not repeat a long text";
        } else {
            EXPECT_EQ(out.value, json(nullptr)) << label;
        }
        EXPECT_TRUE(h.state->popup_dismissed->load()) << label;
        TrackingData t = h.state->tracking->get();
        EXPECT_EQ(t.days.count("2026-12-16") ? t.days["2026-12-16"].snoozed.size() : 0u, c.counted ? 1u : 0u)
            << label << ": no other key is counted";
        // t is a local copy, so the zero entries operator[] inserts for an absent key change
        // nothing in the state.
        std::uint32_t count = t.days.count("2026-12-16") ? t.days["2026-12-16"].snoozed[c.rtype] : 0;
        EXPECT_EQ(count, c.counted ? 1u : 0u) << label;
        auto until = h.state->snoozed_until->get();
        EXPECT_EQ(until.size(), c.snoozed_key ? 1u : 0u) << label;
        if (c.snoozed_key) {
            // The clock has not moved since the call, so the deadline is exactly length from now.
            EXPECT_EQ(until[c.rtype], h.shell.manual_clock.deadline_in(c.length)) << label;
        }
        auto once = h.state->snoozed_once->get();
        ASSERT_EQ(once.size(), c.snoozed_once ? 1u : 0u) << label;
        if (c.snoozed_once) {
            EXPECT_EQ(once[0].title, "T");
            EXPECT_EQ(once[0].subtitle, "S");
            EXPECT_EQ(once[0].due, h.shell.manual_clock.deadline_in(c.length)) << label;
        }
        if (c.counted) {
            std::optional<std::string> file = read_file(h.tracking_file);
            ASSERT_TRUE(file.has_value()) << label;
            // Parsing the saved file back must give the state's tracking data, showing the count
            // was written to tracking.json.
            EXPECT_EQ(read_tracking_data(*file), t) << "the count reaches tracking.json";
        }
    }
}

// The second snooze comes two minutes after the first. The count reaches 2, and the end becomes
// five minutes after the second press, replacing the earlier end.
TEST(SnoozePopup, TwiceCountsTwiceAndTheLaterEndWins) {
    CommandHarness h;
    h.call("set_today", {{"today", "2026-12-16"}});
    h.call("snooze_popup", {{"rtype", "ogen"}, {"title", ""}, {"subtitle", ""}});
    h.shell.manual_clock.advance(minutes(2));
    h.call("snooze_popup", {{"rtype", "ogen"}, {"title", ""}, {"subtitle", ""}});
    EXPECT_EQ(h.state->tracking->get().days.at("2026-12-16").snoozed.at("ogen"), 2u);
    EXPECT_EQ(h.state->snoozed_until->get().at("ogen"), h.shell.manual_clock.deadline_in(minutes(5)));
}

// The snooze and close buttons count on the day the card appeared, whatever
// day the page last reported and whatever the date when the button is pressed.
TEST(SnoozeAndSkipPopup, CountOnTheDayTheCardWasShown) {
    using namespace std::chrono;
    TimeZone utc("UTC0");
    const WallTime monday = sys_days{year{2026} / June / 1};
    for (const char* command : {"snooze_popup", "skip_popup"}) {
        // A card shown at 23:59:58 and pressed four seconds later, after midnight, still counts on
        // 2026-06-01. A card shown at 00:00:10 counts on 2026-06-02, though the page last reported
        // 2026-06-01.
        for (const auto& [shown, day] :
             {std::pair{monday + hours{23} + minutes{59} + seconds{58}, "2026-06-01"},
              std::pair{monday + days{1} + seconds{10}, "2026-06-02"}}) {
            CommandHarness h;
            h.call("set_today", {{"today", "2026-06-01"}});
            // last_popup_shown is the card's show time; the wall clock is then set four seconds
            // later, to the press.
            last_popup_shown().set(shown);
            h.shell.manual_clock.set_wall(shown + seconds{4});
            h.call(command, {{"rtype", "ogen"}, {"title", ""}, {"subtitle", ""}});
            const TrackingData t = h.state->tracking->get();
            ASSERT_EQ(t.days.size(), 1u) << command << " " << day;
            EXPECT_EQ(t.days.begin()->first, day) << command;
            // Clears the process-wide tables this case set, so the next case starts without them.
            reset_process_tables();
        }
    }
}

TEST(SkipPopup, DismissesAndCountsOnlyReminderKeys) {
    struct Case {
        std::string rtype;
        bool counted, refused;
    };
    // "once" and "test" are accepted but not counted. Keys in the table are counted under skipped.
    // Empty, removed, case-changed and overlong keys are refused with an error naming `rtype`.
    const Case cases[] = {
        {"once", false, false}, {"test", false, false},
        {"water", true, false}, {"custom_tea", true, false},
        {"", false, true},      {"lopen", false, true},
        {"Once", false, true},  {std::string(kTextArgLimit * 4, 'k'), false, true},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        add_tea_remove_lopen(h);
        h.call("set_today", {{"today", "2026-12-16"}});
        (*h.state->snoozed_until->lock())["water"] = h.shell.manual_clock.deadline_in(minutes(3));
        h.state->popup_dismissed->store(false);
        const std::string label = c.rtype.substr(0, 20);
        Outcome out = h.call("skip_popup", {{"rtype", c.rtype}});
        if (c.refused) {
            ASSERT_TRUE(out.error.has_value()) << label;
            EXPECT_NE(out.error->find("`rtype`"), std::string::npos) << *out.error;
            EXPECT_LT(out.error->size(), 300u) << "the reply does not repeat a long text";
        } else {
            EXPECT_EQ(out.value, json(nullptr)) << label;
        }
        EXPECT_TRUE(h.state->popup_dismissed->load()) << label;
        TrackingData t = h.state->tracking->get();
        EXPECT_EQ(t.days.count("2026-12-16") ? t.days["2026-12-16"].skipped.size() : 0u, c.counted ? 1u : 0u)
            << label << ": no other key is counted";
        std::uint32_t count = t.days.count("2026-12-16") ? t.days["2026-12-16"].skipped[c.rtype] : 0;
        EXPECT_EQ(count, c.counted ? 1u : 0u) << label;
        EXPECT_EQ(h.state->snoozed_until->get().size(), 1u) << "skipping leaves snoozes alone";
    }
}

TEST(HidePopup, FadesThenHidesAndLeavesTheDismissFlag) {
    CommandHarness h;
    h.state->popup_dismissed->store(false);
    EXPECT_EQ(h.call("hide_popup").value, json(nullptr));
    // The popup is faded by a script before it is hidden, in exactly this order, and the dismiss
    // flag stays false.
    std::vector<std::string> expected = {"find_window popup", "run_window_script popup hidePopupAnim()",
                                         "hide_window popup"};
    EXPECT_EQ(h.shell.calls_snapshot(), expected);
    EXPECT_FALSE(h.state->popup_dismissed->load());

    CommandHarness none;
    // Without a popup window only the lookup is made, and the command still answers null.
    none.shell.windows = {"main"};
    EXPECT_EQ(none.call("hide_popup").value, json(nullptr));
    EXPECT_EQ(none.shell.calls_snapshot(), std::vector<std::string>{"find_window popup"});
}

TEST(SnoozedReminders, ListedExactlyUntilTheirTimeAndUnsnoozeEndsThem) {
    CommandHarness h;
    // The list is a JSON text inside a string: "[]" when nothing is snoozed.
    EXPECT_EQ(h.call("get_snoozed_reminders").value, json("[]"));
    h.call("snooze_popup", {{"rtype", "water"}, {"title", ""}, {"subtitle", ""}});
    h.call("snooze_popup", {{"rtype", "ogen"}, {"title", ""}, {"subtitle", ""}});
    std::string text = h.call("get_snoozed_reminders").value->get<std::string>();
    // The text is compact JSON with no spaces or newlines. Its order is not fixed, so it is
    // compared as a set.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    json listed = json::parse(text);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), (std::set<std::string>{"water", "ogen"}));

    h.call("unsnooze_reminder", {{"name", "ogen"}});
    // Unsnoozing a name that was never snoozed is accepted and changes nothing.
    h.call("unsnooze_reminder", {{"name", "never snoozed"}});
    EXPECT_EQ(h.call("get_snoozed_reminders").value, json("[\"water\"]"));
    // One millisecond before water's five-minute end it is still listed; at the end itself it is
    // not.
    h.shell.manual_clock.advance(minutes(5) - milliseconds(1));
    EXPECT_EQ(h.call("get_snoozed_reminders").value, json("[\"water\"]"));
    h.shell.manual_clock.advance(milliseconds(1));
    EXPECT_EQ(h.call("get_snoozed_reminders").value, json("[]"));
    // The query only filters expired snoozes out; the entry stays in snoozed_until.
    EXPECT_EQ(h.state->snoozed_until->get().count("water"), 1u) << "the scheduler removes it, not the query";
    // No settings file exists at all after snoozing, so snoozes are never saved.
    EXPECT_FALSE(read_file(h.settings_file).has_value()) << "snoozes are not saved";
}

}  // namespace
}  // namespace wempo::testing
