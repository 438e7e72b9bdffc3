/*
 * Tests the capability table that build_capability_table builds and the decide_call check that
 * uses it to allow or refuse a page's call by kind, operation name, window label and origin. The
 * cases also fix the wording of refusals: the message names the operation and says "not allowed",
 * while an allowed call has no message.
 */
#include "shell/capabilities.h"

#include <gtest/gtest.h>

namespace wempo {
namespace {

struct DecisionCase {
    CallKind kind;
    const char* operation;
    const char* window;
    bool app_origin;
    bool allowed;
};

// The cases show that a ProgramCommand depends only on the origin, so even an unknown command name
// passes and is left to the dispatcher. A ShellOperation also needs a grant for that window label.
// An unknown or empty label is refused, and "app:*" is only a literal name, not a wildcard.
TEST(DecideCall, FollowsTheGrantsOfEachWindow) {
    const CapabilityTable table = build_capability_table();
    const auto C = CallKind::ProgramCommand;
    const auto S = CallKind::ShellOperation;
    const DecisionCase cases[] = {
        // The program's own commands reach the dispatcher from either window.
        {C, "snooze_popup", "popup", true, true},
        {C, "skip_popup", "popup", true, true},
        {C, "set_interval", "main", true, true},
        {C, "no_such_command", "main", true, true},
        // ... but never from another origin.
        {C, "set_interval", "main", false, false},
        {C, "snooze_popup", "popup", false, false},
        // The settings page's shell operations.
        {S, "event:listen", "main", true, true},
        {S, "app:version", "main", true, true},
        {S, "updater:check", "main", true, true},
        {S, "updater:download_and_install", "main", true, true},
        {S, "process:restart", "main", true, true},
        // The popup has the core set only.
        {S, "app:version", "popup", true, true},
        {S, "updater:check", "popup", true, false},
        {S, "updater:download_and_install", "popup", true, false},
        {S, "process:restart", "popup", true, false},
        // Closed to both windows.
        {S, "process:exit", "main", true, false},
        {S, "process:exit", "popup", true, false},
        {S, "autostart:enable", "main", true, false},
        {S, "autostart:disable", "popup", true, false},
        {S, "autostart:is_enabled", "main", true, false},
        {S, "opener:open_url", "main", true, false},
        {S, "opener:open_url", "popup", true, false},
        {S, "window:set_size", "main", true, false},
        {S, "window:hide", "popup", true, false},
        {S, "window:close", "main", true, false},
        {S, "window:set_position", "popup", true, false},
        // Queries are fine.
        {S, "window:inner_size", "main", true, true},
        {S, "window:inner_size", "popup", true, true},
        {S, "window:internal_toggle_maximize", "main", true, true},
        // No other origin, no other window label, no wildcard.
        {S, "app:version", "main", false, false},
        {S, "app:version", "settings", true, false},
        {S, "app:version", "", true, false},
        {S, "app:*", "main", true, false},
    };
    for (const auto& c : cases) {
        const CallDecision d = decide_call(table, c.kind, c.operation, c.window, c.app_origin);
        EXPECT_EQ(d.allowed, c.allowed) << c.operation << " from " << c.window;
        // A refusal must name the operation and say "not allowed"; an allowed call must leave
        // error empty.
        if (!c.allowed) {
            EXPECT_NE(d.error.find(c.operation), std::string::npos) << d.error;
            EXPECT_NE(d.error.find("not allowed"), std::string::npos) << d.error;
        } else {
            EXPECT_TRUE(d.error.empty()) << d.error;
        }
    }
}

TEST(CapabilityTable, GrantsTheCoreSetToBothAndTheRestToMain) {
    const CapabilityTable table = build_capability_table();
    std::size_t main_ops = 0, popup_ops = 0;
    for (const auto& [op, windows] : table.allowed) {
        // Every granted label is "main" or "popup"; no other window gets anything.
        for (const auto& w : windows) EXPECT_TRUE(w == "main" || w == "popup") << op << " " << w;
        main_ops += windows.count("main");
        popup_ops += windows.count("popup");
        // Since every popup operation is a core operation and popup_ops equals the core set's
        // size, the popup holds exactly the core set.
        if (windows.count("popup") != 0) {
            EXPECT_EQ(core_default_operations().count(op), 1u) << op;
        }
    }
    EXPECT_EQ(core_default_operations().size(), 90u);
    EXPECT_EQ(updater_default_operations().size(), 4u);
    // Main holds five operations beyond the popup's 90.
    EXPECT_EQ(main_ops, 95u);
    EXPECT_EQ(popup_ops, 90u);
}

TEST(CapabilityTable, GrantsNoWindowOperationToEitherPage) {
    // Showing, hiding, moving, resizing and closing windows, the application's
    // included, is the native side's alone; pages may only ask.
    const char* const verbs[] = {
        "show",     "hide",           "close",        "destroy",         "set_",
        "minimize", "maximize",       "unmaximize",   "unminimize",      "center",
        "create",   "start_dragging", "start_resize", "toggle_maximize", "request_user_attention"};
    const CapabilityTable table = build_capability_table();
    for (const auto& [op, windows] : table.allowed) {
        // Splits at the first ':'. For example, "window:inner_size" gives group "window" and name
        // "inner_size".
        const std::string group = op.substr(0, op.find(':'));
        const std::string name = op.substr(op.find(':') + 1);
        if (group != "app" && group != "window" && group != "webview") continue;
        // A starts-with test, so "set_" covers every setter. "internal_toggle_maximize" passes
        // because it does not start with "toggle_maximize".
        for (const char* verb : verbs) EXPECT_NE(name.rfind(verb, 0), 0u) << op << " is granted";
    }
    // Also asked through decide_call, so the refusal is checked along the path that calls actually
    // take.
    for (const char* window : {"main", "popup"})
        for (const char* op : {"app:show", "app:hide", "window:show", "window:hide", "window:close",
                               "window:set_size", "window:set_position", "webview:set_size"})
            EXPECT_FALSE(decide_call(table, CallKind::ShellOperation, op, window, true).allowed)
                << op << " from " << window;
}

}  // namespace
}  // namespace wempo
