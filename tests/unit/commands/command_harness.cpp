/*
 * Test scaffolding for the command handlers: each CommandHarness gets its own temporary folder,
 * resets the process-wide tables and builds a default state whose settings and tracking files sit
 * in that folder, wired to a fake shell. call passes a name and arguments through
 * invoke_dispatcher with a recording reply and sums what came back; snapshot reads every state
 * value so a test can compare before and after, and install_tray puts tray handles made by the
 * fake shell in place.
 */
#include "command_harness.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "commands/dispatcher.h"
#include "core/catalogue.h"
#include "engine/popup_queue.h"
#include "engine/tray_handles.h"

namespace wempo::testing {

StateSnapshot snapshot(TivoloState& s) {
    StateSnapshot out{};
    // Atomic flags are read with load and the rest through get, giving one plain value per field.
    out.active = s.active->load();
    out.restart_timers = s.restart_timers->load();
    out.sound_enabled = s.sound_enabled->load();
    out.dark_mode = s.dark_mode->load();
    out.popup_dismissed = s.popup_dismissed->load();
    out.idle_pause = s.idle_pause->load();
    out.fullscreen_pause = s.fullscreen_pause->load();
    out.outside_active = s.outside_active->load();
    out.reminders = s.reminders->get();
    out.popup_duration = s.popup_duration->get();
    out.snooze_duration = s.snooze_duration->get();
    out.idle_minutes = s.idle_minutes->get();
    out.popup_position = s.popup_position->get();
    out.popup_size = s.popup_size->get();
    out.language = s.language->get();
    out.settings_path = s.settings_path->get();
    out.tracking_path = s.tracking_path->get();
    out.dnd_until = s.dnd_until->get();
    out.tracking = s.tracking->get();
    out.snoozed_until = s.snoozed_until->get();
    for (const SnoozedOnce& once : s.snoozed_once->get())
        out.snoozed_once.emplace_back(once.title, once.subtitle, once.due);
    out.sound_volume = s.sound_volume->get();
    out.schedule = s.schedule->get();
    return out;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unopenable file gives nullopt, unlike an empty file, which gives an empty
    // string.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    // Truncates any old content; failures to open or write go unreported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {
std::atomic<int> next_folder{0};
}

CommandHarness::CommandHarness() {
    // The process id and the counter keep folders apart across processes and across harnesses
    // within one process.
    folder = std::filesystem::temp_directory_path() /
             ("wempo-commands-" + std::to_string(::getpid()) + "-" + std::to_string(next_folder++));
    // Leftovers from an earlier process with the same id are cleared first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    settings_file = folder / "settings.json";
    tracking_file = folder / "tracking.json";
    // The shared tables are reset before the state is built so nothing from an earlier test leaks
    // in.
    reset_process_tables();
    reset_popup_queue();
    reset_tray_handles();
    state = make_default_state();
    state->reminders->set(builtin_reminder_table());
    state->settings_path->set(settings_file);
    state->tracking_path->set(tracking_file);
    shell.state = state;
}

CommandHarness::~CommandHarness() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, ec);
    reset_process_tables();
    reset_popup_queue();
    reset_tray_handles();
}

Outcome CommandHarness::call(const std::string& name, const nlohmann::json& args) {
    auto reply = std::make_shared<RecordingReply>();
    Outcome out;
    out.handled = invoke_dispatcher(shell, name, args, reply);
    // Counts every answer, so a handler that replies twice shows 2, while value and error keep
    // only the first of each.
    out.answers = reply->resolved.size() + reply->rejected.size();
    if (!reply->resolved.empty()) out.value = reply->resolved.front();
    if (!reply->rejected.empty()) out.error = reply->rejected.front();
    return out;
}

void install_tray(CommandHarness& h) {
    TrayHandles t;
    t.toggle = h.shell.create_menu_item("toggle", "", true).handle;
    t.dnd_submenu = h.shell.create_submenu("", true, {}).handle;
    t.dnd_off = h.shell.create_menu_item("dnd_off", "", true).handle;
    t.show = h.shell.create_menu_item("show", "", true).handle;
    t.quit = h.shell.create_menu_item("quit", "", true).handle;
    t.tray_icon = h.shell.create_tray_icon(TrayIconSettings{}).handle;
    tray_handles().set(t);
    // Setup calls are cleared so tests see only the shell calls that follow.
    h.shell.clear_calls();
}

}  // namespace wempo::testing
