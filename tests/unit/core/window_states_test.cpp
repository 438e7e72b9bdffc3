/*
 * Checks WindowStates, which keeps the last reported state of each window by key and answers
 * whether a full-screen window is in front. Raw flags go through plasma_window_state before set;
 * remove drops one window and clear drops all. The second test replays sequences of changes,
 * checking the answer after every step and again after clear.
 */
#include "core/window_states.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wempo {
namespace {

constexpr std::uint32_t kActive = kPlasmaStateActive;
constexpr std::uint32_t kFull = kPlasmaStateFullscreen;
constexpr std::uint32_t kMinimized = kPlasmaStateMinimized;
// States that do not matter to the question: maximised, kept above, on all desktops, closeable.
constexpr std::uint32_t kOthers = (1u << 2) | (1u << 4) | (1u << 6) | (1u << 8);

// One window's flags as KWin sends them.
TEST(WindowStates, OneWindowIsInFrontWhenActiveFullScreenAndNotMinimised) {
    struct Row {
        std::uint32_t flags;
        bool in_front;
    };
    // Only active and full screen together, without minimised, put the window in front; every
    // other mix here, no flags included, gives false.
    for (const Row& row : {Row{kActive | kFull, true}, Row{kActive | kFull | kOthers, true},
                           Row{kFull, false}, Row{kActive, false}, Row{kActive | kOthers, false},
                           Row{kActive | kFull | kMinimized, false}, Row{0, false}}) {
        WindowStates windows;
        windows.set(7, plasma_window_state(row.flags));
        EXPECT_EQ(windows.fullscreen_in_front(), row.in_front) << "flags " << row.flags;
    }
}

// What the list tells over time, step by step: (window, flags), or a window gone (flags -1).
TEST(WindowStates, FollowsTheActiveWindowAcrossChanges) {
    struct Step {
        std::uint64_t key;
        std::int64_t flags;  // -1: the window went
        bool in_front;
    };
    struct Row {
        std::string what;
        std::vector<Step> steps;
    };
    // The answer reads the stored state of every window, not only the last one set. In the first
    // row, step 2 makes window 2 active without full screen and the answer stays true until window
    // 1 loses active in step 3. In the last row, removing window 3, which was never set, changes
    // nothing.
    const std::vector<Row> rows = {
        {"the focus goes from a full-screen window to another and back",
         {{1, kActive | kFull, true}, {2, kActive, true}, {1, kFull, false}, {1, kActive | kFull, true}}},
        {"a full-screen window leaves full screen, then comes back",
         {{1, kActive | kFull, true}, {1, kActive, false}, {1, kActive | kFull, true}}},
        {"the active full-screen window closes; another full-screen one stays behind",
         {{2, kFull, false}, {1, kActive | kFull, true}, {1, -1, false}}},
        {"the active full-screen window is minimised",
         {{1, kActive | kFull, true}, {1, kActive | kFull | kMinimized, false}}},
        {"a window that never came goes", {{3, -1, false}, {1, kActive | kFull, true}, {3, -1, true}}},
    };
    for (const Row& row : rows) {
        WindowStates windows;
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            if (step.flags < 0)
                windows.remove(step.key);
            else
                windows.set(step.key, plasma_window_state(static_cast<std::uint32_t>(step.flags)));
            EXPECT_EQ(windows.fullscreen_in_front(), step.in_front) << row.what << ", step " << i + 1;
        }
        windows.clear();
        EXPECT_FALSE(windows.fullscreen_in_front()) << row.what << ", after the list is gone";
    }
}

}  // namespace
}  // namespace wempo
