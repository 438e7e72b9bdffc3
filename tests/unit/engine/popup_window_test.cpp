/*
 * Runs show_popup_window against a TimedShell on a manual clock, so the sleeps inside the popup
 * sequence pass in virtual time. The tests check the shell calls, their timestamps, and
 * process-wide state: last_popup_hidden and popup_lock. Every test resets the process tables, so a
 * previous popup's hide time cannot impose its gap on the next test. Stops, clicks and answers are
 * injected through set_on_sleep hooks and the optional question callback.
 */
#include "engine/popup_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/state.h"
#include "popup_test_shell.h"

namespace wempo {
namespace {

using testing::ms_between;
using testing::TimedShell;

class PopupWindow : public ::testing::Test {
protected:
    // Clearing at both ends keeps the last hide time from leaking into another test. Otherwise
    // that test's first popup would wait out the five-second gap.
    void SetUp() override { reset_process_tables(); }
    void TearDown() override { reset_process_tables(); }

    // A 5-s light, silent, medium top-right popup.
    void show(const std::string& type, std::uint64_t duration, const Flag& running) {
        // An empty Flag{} is passed for previews. As StopDuringTheGapGivesUpAllButThePreview
        // shows, clearing active then does not stop them.
        show_popup_window(shell, type, "Title", "Sub", duration, false, 0.5, false, "top-right", "medium",
                          dismissed, running);
    }

    TimedShell shell;
    // The popup clears this flag before showing and its countdown watches it. Tests set it to
    // stand for a click that snoozes or skips the popup.
    Flag dismissed = make_flag(false);
    Flag active = make_flag(true);
};

TEST_F(PopupWindow, RunsTheWholeSequenceInOrder) {
    // At scale 1.5 the 1200x675 monitor is 800x450 logical. The expected bottom-left position
    // 16,306 matches a 16-px margin: 450 - 128 - 16 = 306.
    shell.monitor = MonitorInfo{0, 0, 1200, 675, 1.5};
    dismissed->store(true);  // left over from an earlier popup; cleared before showing
    MonoTime start = shell.manual_clock.monotonic_now();
    show_popup_window(shell, "water", "Drink", "A glass", 2, true, 0.25, true, "bottom-left", "large",
                      dismissed, active);

    // The window is hidden, sized and given its content before the monitor is queried and the
    // window placed. Only then is it shown, so the page never appears unprepared or at its old
    // place.
    const std::vector<std::string> expected = {
        "find_window popup",
        "hide_window popup",
        "set_window_size popup 400x128",
        "run_window_script popup document.body.classList.add('dark'); document.body.dataset.size='large'; "
        "showPopup({\"duration\":2000,\"subtitle\":\"A glass\",\"title\":\"Drink\",\"type\":\"water\"})",
        "query_window_monitor popup",
        "set_window_position popup 16,306",
        "show_window popup",
        "run_window_script popup revealPopup(); bubbleSound.volume=0.25; bubbleSound.currentTime=0; "
        "bubbleSound.play().catch(()=>{});",
        "run_window_script popup hidePopupAnim()",
        "hide_window popup",
    };
    EXPECT_EQ(shell.calls_snapshot(), expected);
    EXPECT_FALSE(dismissed->load());

    // 100 + 100 before showing, 30 + 2000 + 200 while visible.
    auto shows = shell.times_of("show");
    auto hides = shell.times_of("hide");
    ASSERT_EQ(shows.size(), 1u);
    // One hide opens the sequence and one ends it.
    ASSERT_EQ(hides.size(), 2u);
    EXPECT_EQ(ms_between(start, shows[0]), 200);
    EXPECT_EQ(ms_between(shows[0], hides[1]), 2230);
    // The recorded hide time is that of the closing hide, not the opening one. This is the time
    // the next popup's gap is measured from.
    EXPECT_EQ(last_popup_hidden().get(), hides[1]);
}

// Without a window labelled "popup" only the lookup happens, no virtual time passes, and no hide
// time is recorded. A later popup therefore has no gap to wait for.
TEST_F(PopupWindow, WithoutPopupWindowNothingHappens) {
    shell.windows = {"main"};
    MonoTime start = shell.manual_clock.monotonic_now();
    show("water", 5, active);
    EXPECT_EQ(shell.calls_snapshot(), std::vector<std::string>{"find_window popup"});
    EXPECT_EQ(shell.manual_clock.monotonic_now(), start);
    EXPECT_FALSE(last_popup_hidden().get().has_value());
}

// Without monitor information the placement step is skipped but the rest of the sequence still
// runs.
TEST_F(PopupWindow, WithoutMonitorTheWindowKeepsItsPlace) {
    shell.monitor.reset();
    show("water", 1, active);
    for (const auto& call : shell.calls_snapshot())
        EXPECT_EQ(call.find("set_window_position"), std::string::npos) << call;
    EXPECT_EQ(shell.times_of("show").size(), 1u);
    EXPECT_EQ(shell.times_of("hide").size(), 2u);
}

TEST_F(PopupWindow, WaitsFiveSecondsAfterTheLastHide) {
    // (time since the last hide when the next popup starts, expected wait before its first step)
    const struct {
        std::int64_t since_ms;
        std::int64_t wait_ms;
    } cases[] = {{0, 5000}, {2000, 3000}, {4950, 100}, {5000, 0}, {7000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since_ms);
        reset_process_tables();
        shell.clear_stamps();
        MonoTime t0 = shell.manual_clock.monotonic_now();
        show("water", 1, active);  // the first popup has no gap to wait for
        // With the process tables reset there is no earlier hide, so the opening hide comes at
        // once.
        ASSERT_EQ(ms_between(t0, shell.times_of("hide").at(0)), 0);
        MonoTime hidden = *last_popup_hidden().get();
        shell.manual_clock.advance(Millis{c.since_ms});
        shell.clear_stamps();
        show("water", 1, active);
        // The first step after the gap is the hide of step 5.
        EXPECT_EQ(ms_between(hidden, shell.times_of("hide").at(0)), c.since_ms + c.wait_ms);
        // The show comes 200 ms after the opening hide, so it always lands at least 5000 ms after
        // the previous popup.
        EXPECT_GE(ms_between(hidden, shell.times_of("show").at(0)), 5000);
    }
}

// The running flag drops 1 s into the gap. A reminder then gives up without touching the window,
// while a preview, whose Flag is empty, still shows once the gap has passed.
TEST_F(PopupWindow, StopDuringTheGapGivesUpAllButThePreview) {
    const struct {
        bool preview;
        bool shown;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview ? "preview" : "reminder");
        reset_process_tables();
        active->store(true);
        show("water", 1, active);
        MonoTime hidden = *last_popup_hidden().get();
        shell.clear_stamps();
        dismissed->store(true);
        // Reminders stop 1 s into the gap.
        shell.manual_clock.set_on_sleep([&](MonoTime now) {
            if (now - hidden >= std::chrono::seconds(1)) active->store(false);
        });
        show(c.preview ? "test" : "water", 1, c.preview ? Flag{} : active);
        shell.manual_clock.set_on_sleep(nullptr);
        EXPECT_EQ(shell.times_of("show").size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_GE(ms_between(hidden, shell.times_of("show").at(0)), 5000);
        } else {
            // Giving up leaves no trace: nothing is stamped and the last hide time stays the same.
            // dismissed also stays set, because clearing it is part of the showing sequence.
            EXPECT_TRUE(shell.stamps().empty());
            EXPECT_EQ(last_popup_hidden().get(), hidden);
            EXPECT_TRUE(dismissed->load());
            // The stop at 1 s is noticed within a couple of 100-ms steps, well before the gap
            // ends.
            EXPECT_LT(ms_between(hidden, shell.manual_clock.monotonic_now()), 1200);
        }
    }
}

// The caller's last question is asked once, when the gap has passed and
// before the window is touched; a no gives the popup up as a stop in the gap
// does, and a yes shows it as without a question.
TEST_F(PopupWindow, TheQuestionBeforeShowingComesAfterTheGap) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        reset_process_tables();
        show("water", 1, active);
        const MonoTime hidden = *last_popup_hidden().get();
        shell.clear_stamps();
        shell.clear_calls();
        dismissed->store(true);
        std::vector<MonoTime> asked;
        show_popup_window(shell, "water", "Title", "Sub", 1, false, 0.5, false, "top-right", "medium",
                          dismissed, active, [&] {
                              asked.push_back(shell.manual_clock.monotonic_now());
                              // When the question is asked, only the window lookup has been made;
                              // nothing has been hidden or sized yet.
                              EXPECT_EQ(shell.calls_snapshot(),
                                        std::vector<std::string>{"find_window popup"});
                              return yes;
                          });
        ASSERT_EQ(asked.size(), 1u);
        // The question comes exactly as the 5000-ms gap ends.
        EXPECT_EQ(ms_between(hidden, asked[0]), 5000);
        EXPECT_EQ(shell.times_of("show").size(), yes ? 1u : 0u);
        if (yes) continue;
        EXPECT_EQ(shell.calls_snapshot(), std::vector<std::string>{"find_window popup"});
        EXPECT_EQ(last_popup_hidden().get(), hidden);
        EXPECT_TRUE(dismissed->load());
        // A no ends the call at once, with no virtual time spent after the question.
        EXPECT_EQ(shell.manual_clock.monotonic_now(), asked[0]);
    }
}

// The visible time is 30 ms, then the countdown, then a 200-ms fade: 0 s gives 230 and 5 s gives
// 5230. A running flag already false still shows and fades the popup but skips the countdown, so 5
// s also gives 230.
TEST_F(PopupWindow, CountdownSteps) {
    // (duration, running flag false from the start, expected ms from show to the final hide)
    const struct {
        std::uint64_t duration;
        bool stopped;
        std::int64_t visible_ms;
    } cases[] = {{0, false, 230}, {1, false, 1230}, {5, false, 5230}, {5, true, 230}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        reset_process_tables();
        shell.clear_stamps();
        active->store(!c.stopped);
        show("water", c.duration, active);
        auto shows = shell.times_of("show");
        auto hides = shell.times_of("hide");
        ASSERT_EQ(shows.size(), 1u);
        ASSERT_EQ(hides.size(), 2u);
        EXPECT_EQ(ms_between(shows[0], hides[1]), c.visible_ms);
    }
}

TEST_F(PopupWindow, DismissEndsTheCountdownWithinOneStep) {
    MonoTime dismiss_at{};
    shell.manual_clock.set_on_sleep([&](MonoTime now) {
        auto shows = shell.times_of("show");
        // The click comes 1080 ms after the show, part-way into the 60-s countdown. The dismissed
        // check makes it happen only once.
        if (!shows.empty() && !dismissed->load() && now - shows[0] >= Millis{1030 + 50}) {
            dismiss_at = now;
            dismissed->store(true);
        }
    });
    show("water", 60, active);
    shell.manual_clock.set_on_sleep(nullptr);
    auto hides = shell.times_of("hide");
    ASSERT_EQ(hides.size(), 2u);
    // At most one 100-ms step after the click, then the 200-ms fade.
    EXPECT_LE(ms_between(dismiss_at, hides[1]), 300);
    EXPECT_GE(ms_between(dismiss_at, hides[1]), 200);
}

// run_window_script throws the first time it is called.
class ThrowingShell : public TimedShell {
public:
    void run_window_script(const std::string& label, const std::string& script) override {
        // exchange returns the old value, so only the first call throws, even if calls come from
        // several threads.
        if (!thrown_.exchange(true)) throw std::runtime_error("page gone");
        TimedShell::run_window_script(label, script);
    }

private:
    std::atomic<bool> thrown_{false};
};

// A throw in the middle of the sequence must release popup_lock, or every later popup would block.
TEST_F(PopupWindow, AFailedHolderDoesNotBlockTheNextPopup) {
    ThrowingShell failing;
    EXPECT_THROW(show_popup_window(failing, "water", "a", "b", 1, false, 1, false, "top-right", "medium",
                                   dismissed, active),
                 std::runtime_error);
    bool free_again = false;
    // The probe runs on another thread so that a lock still held by this thread cannot appear
    // free.
    std::thread probe([&] {
        free_again = popup_lock().try_lock();
        if (free_again) popup_lock().unlock();
    });
    probe.join();
    EXPECT_TRUE(free_again);

    // The throw hit the first script, the prepare step, so the first call stamped nothing worth
    // keeping. The second call must run the whole sequence.
    failing.clear_stamps();
    show_popup_window(failing, "water", "a", "b", 1, false, 1, false, "top-right", "medium", dismissed,
                      active);
    EXPECT_EQ(failing.times_of("show").size(), 1u);
    EXPECT_EQ(failing.times_of("hide").size(), 2u);
}

// The reminder and the preview race for popup_lock. Whichever wins runs to its closing hide before
// the other starts, and the other still waits the five-second gap.
TEST_F(PopupWindow, PopupsFromTwoThreadsNeverOverlap) {
    std::thread reminder([&] { show("water", 3, active); });
    std::thread preview([&] { show("test", 2, Flag{}); });
    reminder.join();
    preview.join();
    auto shows = shell.times_of("show");
    auto hides = shell.times_of("hide");
    ASSERT_EQ(shows.size(), 2u);
    // Two popups, each with an opening hide and a closing hide, make four hides.
    ASSERT_EQ(hides.size(), 4u);
    // Each popup hides at its start and at its end; the second one starts
    // only after the first has ended and then keeps the gap.
    EXPECT_LT(hides[1], hides[2]);
    EXPECT_LT(shows[0], hides[1]);
    EXPECT_GE(ms_between(hides[1], shows[1]), 5000);
}

}  // namespace
}  // namespace wempo
