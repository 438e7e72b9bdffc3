/*
 * Implements the recording fake Shell. Each call first appends one text line to calls_ through
 * record, then updates the state it touches: visibility, scripts, events, menu entries, the
 * autostart flag, queued thread bodies or the exit code. Tests read that state back through the
 * snapshot methods. One mutex_ guards the recorded state. record takes and drops it by itself, so
 * methods that also change state lock it again after record returns. All menu and tray creation
 * goes through create.
 */
#include "fake_shell.h"

#include <algorithm>
#include <stdexcept>

namespace wempo::testing {

// Takes the lock itself, so a caller must not already hold mutex_; std::mutex is not recursive.
void FakeShell::record(std::string line) {
    std::lock_guard<std::mutex> g(mutex_);
    calls_.push_back(std::move(line));
}

std::vector<std::string> FakeShell::calls_snapshot() {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_;
}

// Keeps only the scripts sent to a window with exactly this label, in the order they were run.
std::vector<std::string> FakeShell::scripts_snapshot(const std::string& label) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<std::string> out;
    for (auto& [l, s] : scripts_)
        if (l == label) out.push_back(s);
    return out;
}

std::vector<std::pair<std::string, nlohmann::json>> FakeShell::events_snapshot() {
    std::lock_guard<std::mutex> g(mutex_);
    return events_;
}

std::optional<int> FakeShell::exit_code() {
    std::lock_guard<std::mutex> g(mutex_);
    return exit_code_;
}

std::map<EntryHandle, FakeEntry> FakeShell::entries_snapshot() {
    std::lock_guard<std::mutex> g(mutex_);
    return entries_;
}

// Clears only the call, script and event records. Entries, visibility, queued thread bodies and
// the exit code survive, so a test can reset the log after setup and still see the earlier state.
void FakeShell::clear_calls() {
    std::lock_guard<std::mutex> g(mutex_);
    calls_.clear();
    scripts_.clear();
    events_.clear();
}

// Pops one body at a time under the lock and runs it unlocked. A body that calls spawn_thread,
// which locks mutex_, therefore does not deadlock, and its new body joins the queue and runs in
// this same loop.
void FakeShell::run_spawned_threads() {
    for (;;) {
        std::function<void()> body;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (threads_.empty()) return;
            body = std::move(threads_.front());
            threads_.pop_front();
        }
        body();
    }
}

std::size_t FakeShell::spawned_count() {
    std::lock_guard<std::mutex> g(mutex_);
    return threads_.size();
}

bool FakeShell::window_visible(const std::string& label) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = visible_.find(label);
    return it != visible_.end() && it->second;
}

// Checks the test-set windows list, not visible_, so a window can be found without ever having
// been shown.
bool FakeShell::find_window(const std::string& label) {
    record("find_window " + label);
    return std::find(windows.begin(), windows.end(), label) != windows.end();
}

void FakeShell::show_window(const std::string& label) {
    record("show_window " + label);
    std::lock_guard<std::mutex> g(mutex_);
    visible_[label] = true;
}

void FakeShell::hide_window(const std::string& label) {
    record("hide_window " + label);
    std::lock_guard<std::mutex> g(mutex_);
    visible_[label] = false;
}

void FakeShell::unminimize_window(const std::string& label) { record("unminimize_window " + label); }
void FakeShell::focus_window(const std::string& label) { record("focus_window " + label); }
void FakeShell::prevent_window_close(const std::string& label) { record("prevent_window_close " + label); }

// The sizes are cast to long long for the log, which cuts off fractions: 1050.7 by 640.2 is
// recorded as 1050x640.
void FakeShell::set_window_size(const std::string& label, double width, double height) {
    record("set_window_size " + label + " " + std::to_string(static_cast<long long>(width)) + "x" +
           std::to_string(static_cast<long long>(height)));
}

void FakeShell::set_window_position(const std::string& label, std::int32_t x, std::int32_t y) {
    record("set_window_position " + label + " " + std::to_string(x) + "," + std::to_string(y));
}

void FakeShell::run_window_script(const std::string& label, const std::string& script) {
    record("run_window_script " + label + " " + script);
    std::lock_guard<std::mutex> g(mutex_);
    scripts_.emplace_back(label, script);
}

std::optional<MonitorInfo> FakeShell::query_window_monitor(const std::string& label) {
    record("query_window_monitor " + label);
    return monitor;
}

void FakeShell::emit_event(const std::string& name, const nlohmann::json& payload) {
    record("emit_event " + name + " " + payload.dump());
    std::lock_guard<std::mutex> g(mutex_);
    events_.emplace_back(name, payload);
}

// When fail_create_at names this entry's kind or its id, this returns handle 0 with a message.
// Otherwise handles count up from 1.
Created FakeShell::create(FakeEntry entry) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!fail_create_at.empty() && (fail_create_at == entry.kind || fail_create_at == entry.id))
        return Created{0, "cannot create " + entry.kind};
    EntryHandle h = next_handle_++;
    entries_[h] = std::move(entry);
    return Created{h, {}};
}

Created FakeShell::create_menu_item(const std::string& id, const std::string& text, bool enabled) {
    record("create_menu_item " + id + " " + text);
    FakeEntry e;
    e.kind = "item";
    e.id = id;
    e.text = text;
    e.enabled = enabled;
    return create(std::move(e));
}

Created FakeShell::create_submenu(const std::string& text, bool enabled, const std::vector<EntryHandle>& entries) {
    record("create_submenu " + text);
    FakeEntry e;
    e.kind = "submenu";
    e.text = text;
    e.enabled = enabled;
    e.children = entries;
    return create(std::move(e));
}

Created FakeShell::create_menu_separator() {
    record("create_menu_separator");
    FakeEntry e;
    e.kind = "separator";
    return create(std::move(e));
}

Created FakeShell::create_tray_menu(const std::vector<EntryHandle>& entries) {
    record("create_tray_menu");
    FakeEntry e;
    e.kind = "menu";
    e.children = entries;
    return create(std::move(e));
}

Created FakeShell::create_tray_icon(const TrayIconSettings& settings) {
    record("create_tray_icon " + settings.tooltip);
    FakeEntry e;
    e.kind = "tray";
    e.text = settings.tooltip;
    e.tray = settings;
    return create(std::move(e));
}

// The entry stays in the map, marked released, so a test can see what was released; an unknown
// handle is logged and then ignored.
void FakeShell::release_entry(EntryHandle handle) {
    record("release_entry " + std::to_string(handle));
    std::lock_guard<std::mutex> g(mutex_);
    auto it = entries_.find(handle);
    if (it != entries_.end()) it->second.released = true;
}

// An empty string means success; an unknown handle returns an error text and changes nothing.
std::string FakeShell::set_menu_item_text(EntryHandle item, const std::string& text) {
    record("set_menu_item_text " + std::to_string(item) + " " + text);
    std::lock_guard<std::mutex> g(mutex_);
    auto it = entries_.find(item);
    if (it == entries_.end()) return "no such entry";
    it->second.text = text;
    return {};
}

std::string FakeShell::set_tray_tooltip(EntryHandle tray, const std::string& text) {
    record("set_tray_tooltip " + text);
    std::lock_guard<std::mutex> g(mutex_);
    auto it = entries_.find(tray);
    if (it == entries_.end()) return "no such entry";
    it->second.text = text;
    return {};
}

// A non-empty autostart_error makes both enable and disable fail with it and leaves
// autostart_enabled unchanged.
std::string FakeShell::enable_autostart() {
    record("enable_autostart");
    if (!autostart_error.empty()) return autostart_error;
    autostart_enabled = true;
    return {};
}

std::string FakeShell::disable_autostart() {
    record("disable_autostart");
    if (!autostart_error.empty()) return autostart_error;
    autostart_enabled = false;
    return {};
}

// Returns the configured value unchanged, nullopt included; with autostart_query_throws set it
// throws instead.
std::optional<bool> FakeShell::is_autostart_enabled() {
    record("is_autostart_enabled");
    if (autostart_query_throws) throw std::runtime_error("the entry cannot be read");
    return autostart_enabled;
}

// With run_threads_inline the body runs at once on the calling thread; otherwise it waits in
// threads_ until run_spawned_threads.
void FakeShell::spawn_thread(std::function<void()> body) {
    record("spawn_thread");
    if (run_threads_inline) {
        body();
        return;
    }
    std::lock_guard<std::mutex> g(mutex_);
    threads_.push_back(std::move(body));
}

// Only records the code. Nothing stops running, so a test can check exit_code afterwards.
void FakeShell::exit_app(int code) {
    record("exit_app " + std::to_string(code));
    std::lock_guard<std::mutex> g(mutex_);
    exit_code_ = code;
}

}  // namespace wempo::testing
