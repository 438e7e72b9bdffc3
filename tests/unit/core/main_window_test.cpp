// The settings window's handlers, as the shell drives them.
#include "core/main_window.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace wempo {
namespace {

using Calls = std::vector<std::string>;

// The label match is case-sensitive: only main with CloseRequested prevents the close and hides
// the window, in that order; the other cases make no call at all.
TEST(HandleWindowEvent, OnlyACloseOfMainIsRefusedAndHides) {
    struct Case {
        const char* label;
        WindowEventKind event;
        Calls calls;
    };
    const Case cases[] = {
        {"main", WindowEventKind::CloseRequested, {"prevent_window_close main", "hide_window main"}},
        {"popup", WindowEventKind::CloseRequested, {}},
        {"Main", WindowEventKind::CloseRequested, {}},
        {"main", WindowEventKind::Other, {}},
        {"popup", WindowEventKind::Other, {}},
    };
    for (const auto& c : cases) {
        // FakeShell records each call as a string, and calls_snapshot returns them in order.
        testing::FakeShell shell;
        handle_window_event(shell, c.label, c.event);
        EXPECT_EQ(shell.calls_snapshot(), c.calls) << c.label;
    }
}

TEST(ShowMainWindow, ShowsUnminimizesAndFocusesOrDoesNothing) {
    // The full sequence: find first, then show, unminimize and focus.
    const Calls all = {"find_window main", "show_window main", "unminimize_window main", "focus_window main"};
    struct Case {
        std::vector<std::string> windows;
        std::vector<std::string> second_start_args;
        Calls calls;
    };
    const Case cases[] = {
        {{"main", "popup"}, {"wempo"}, all},
        // A second start with "--autostart" changes nothing else.
        {{"main", "popup"}, {"wempo", "--autostart"}, all},
        {{"popup"}, {"wempo"}, {"find_window main"}},
    };
    for (const auto& c : cases) {
        testing::FakeShell direct;
        // windows sets which labels find_window will see; without main only the lookup happens.
        direct.windows = c.windows;
        show_main_window(direct);
        EXPECT_EQ(direct.calls_snapshot(), c.calls);

        testing::FakeShell second;
        second.windows = c.windows;
        // A second start must make exactly the same calls as a direct show, whatever its arguments
        // or working folder.
        handle_second_instance(second, c.second_start_args, "/tmp");
        EXPECT_EQ(second.calls_snapshot(), c.calls);
    }
}

}  // namespace
}  // namespace wempo
