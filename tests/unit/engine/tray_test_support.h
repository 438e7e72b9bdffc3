/*
 * Each test gets a FakeShell owning a fresh default state, with process-wide tables, popup queue
 * and tray handles cleared both before and after, so no test sees another's leftovers. make_tray
 * registers the handles and clears the recorded calls, so tests see only what the code under test
 * does.
 */
#pragma once
// A FakeShell with the state registered and the tray entries made, for the
// tray tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state.h"
#include "engine/popup_queue.h"
#include "engine/tray_handles.h"
#include "fake_shell.h"

namespace wempo::testing {

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_process_tables();
        reset_popup_queue();
        reset_tray_handles();
        shell.state = make_default_state();
        // A plain pointer into the shell-owned state, valid as long as the shell lives.
        state = shell.state.get();
    }

    void TearDown() override {
        reset_process_tables();
        reset_popup_queue();
        reset_tray_handles();
    }

    // The six entries refresh_tray writes to, made the way setup_app makes them.
    TrayHandles make_tray() {
        TrayHandles h;
        h.toggle = shell.create_menu_item("toggle", "Wempo starten", true).handle;
        h.dnd_submenu = shell.create_submenu("Niet storen", true, {}).handle;
        h.dnd_off = shell.create_menu_item("dnd_0", "Uit", true).handle;
        h.show = shell.create_menu_item("show", "Wempo openen", true).handle;
        h.quit = shell.create_menu_item("quit", "Afsluiten", true).handle;
        TrayIconSettings settings;
        settings.tooltip = "Wempo";
        h.tray_icon = shell.create_tray_icon(settings).handle;
        tray_handles().set(h);
        shell.clear_calls();
        return h;
    }

    std::string text_of(EntryHandle h) { return shell.entries_snapshot().at(h).text; }

    // The current time in Unix milliseconds from the manual wall clock, the base publish works
    // from.
    std::uint64_t now_ms() { return unix_millis(shell.manual_clock.unix_time_now()); }

    std::vector<std::string> calls_starting(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& c : shell.calls_snapshot())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    FakeShell shell;
    TivoloState* state = nullptr;
};

}  // namespace wempo::testing
