#pragma once
// A recording desktop shell for unit tests: every call lands in `calls` as
// one line of text, windows and the monitor are configurable, and threads run
// only when a test asks for them.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "manual_clock.h"
#include "core/shell.h"

namespace wempo::testing {

struct FakeEntry {
    std::string kind;  // "item", "submenu", "separator", "menu", "tray"
    std::string id;
    std::string text;
    bool enabled = true;
    std::vector<EntryHandle> children;
    TrayIconSettings tray;
    bool released = false;
};

class FakeShell : public Shell {
public:
    FakeShell() = default;

    // --- what the test sets up
    ManualClock manual_clock;
    std::vector<std::string> windows{"main", "popup"};
    std::optional<MonitorInfo> monitor = MonitorInfo{0, 0, 1920, 1040, 1.0};
    std::vector<std::string> arguments{"wempo"};
    std::shared_ptr<TivoloState> state;
    std::string fail_create_at;  // kind or id whose creation fails
    std::string autostart_error;  // non-empty: enable/disable fail with it
    std::optional<bool> autostart_enabled = false;
    // is_autostart_enabled throws
    bool autostart_query_throws = false;
    bool run_threads_inline = false;  // spawn_thread runs the body at once
    bool refuse_threads = false;      // try_spawn_thread fails

    // --- what the test reads back
    std::vector<std::string> calls_snapshot();
    std::vector<std::string> scripts_snapshot(const std::string& label = "popup");
    std::vector<std::pair<std::string, nlohmann::json>> events_snapshot();
    std::optional<int> exit_code();
    std::map<EntryHandle, FakeEntry> entries_snapshot();
    void clear_calls();
    // Runs (and forgets) the thread bodies spawned so far, in order.
    void run_spawned_threads();
    std::size_t spawned_count();
    bool window_visible(const std::string& label);

    // --- Shell
    Clock& clock() override { return manual_clock; }
    bool find_window(const std::string& label) override;
    void show_window(const std::string& label) override;
    void hide_window(const std::string& label) override;
    void unminimize_window(const std::string& label) override;
    void focus_window(const std::string& label) override;
    void prevent_window_close(const std::string& label) override;
    void set_window_size(const std::string& label, double width, double height) override;
    void set_window_position(const std::string& label, std::int32_t x, std::int32_t y) override;
    void run_window_script(const std::string& label, const std::string& script) override;
    std::optional<MonitorInfo> query_window_monitor(const std::string& label) override;
    void emit_event(const std::string& name, const nlohmann::json& payload) override;
    Created create_menu_item(const std::string& id, const std::string& text, bool enabled) override;
    Created create_submenu(const std::string& text, bool enabled,
                           const std::vector<EntryHandle>& entries) override;
    Created create_menu_separator() override;
    Created create_tray_menu(const std::vector<EntryHandle>& entries) override;
    Created create_tray_icon(const TrayIconSettings& settings) override;
    void release_entry(EntryHandle handle) override;
    std::string set_menu_item_text(EntryHandle item, const std::string& text) override;
    std::string set_tray_tooltip(EntryHandle tray, const std::string& text) override;
    std::string enable_autostart() override;
    std::string disable_autostart() override;
    std::optional<bool> is_autostart_enabled() override;
    std::vector<std::string> process_arguments() override { return arguments; }
    std::shared_ptr<TivoloState> lookup_app_state() override { return state; }
    void spawn_thread(std::function<void()> body) override;
    bool try_spawn_thread(std::function<void()> body) override;
    void exit_app(int code) override;

private:
    void record(std::string line);
    Created create(FakeEntry entry);

    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::pair<std::string, std::string>> scripts_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
    std::map<std::string, bool> visible_;
    std::map<EntryHandle, FakeEntry> entries_;
    EntryHandle next_handle_ = 1;
    std::deque<std::function<void()>> threads_;
    std::optional<int> exit_code_;
};

}  // namespace wempo::testing
