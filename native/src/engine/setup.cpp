/*
 * Builds the tray menu and icon through the shell, publishes their handles, applies the start
 * choice from the process arguments, and starts the tray refresher and scheduler threads.
 * EntryMaker collects each handle as it is made, so a failed creation releases all earlier ones
 * and setup_app returns the error text. An empty string means success. The start choice comes from
 * the last well-formed resume switch, or else from the autostart flag, and arguments_to_resume
 * writes the current state back as one such switch.
 */
#include "engine/setup.h"

#include <algorithm>
#include <optional>

#include "core/main_window.h"
#include "engine/start_signal.h"
#include "engine/tray.h"
#include "engine/tray_events.h"
#include "engine/tray_handles.h"

namespace wempo {

namespace {

// Remembers every entry made, so a failure part-way releases them all.
class EntryMaker {
public:
    explicit EntryMaker(Shell& shell) : shell_(shell) {}

    bool keep(const Created& created) {
        if (!created.ok()) {
            // A failure without a message still gives a non-empty error, so it cannot look like
            // the empty success value.
            error_ = created.error.empty() ? std::string("the shell gave no entry") : created.error;
            return false;
        }
        made_.push_back(created.handle);
        return true;
    }

    void release_all() {
        // Released newest first, so a menu goes before the items it holds.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) shell_.release_entry(*it);
        made_.clear();
    }

    // Call only after a keep that returned true.
    EntryHandle last() const { return made_.back(); }
    const std::string& error() const { return error_; }

private:
    Shell& shell_;
    std::vector<EntryHandle> made_;
    std::string error_;
};

}  // namespace

bool launched_by_autostart(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--autostart") != arguments.end();
}

namespace {

// rfind at position 0 matches only a prefix.
bool is_resume(const std::string& argument) { return argument.rfind(kResumeSwitch, 0) == 0; }

std::optional<StartChoice> read_resume(const std::string& argument) {
    // After the switch comes "running" or "stopped", a comma, then "shown" or "hidden". So
    // "running,hidden" gives reminders running with the window hidden, while "running" alone or
    // "on,shown" gives nullopt.
    const std::string_view value = std::string_view(argument).substr(kResumeSwitch.size());
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view running = value.substr(0, comma);
    const std::string_view shown = value.substr(comma + 1);
    if ((running != "running" && running != "stopped") || (shown != "shown" && shown != "hidden"))
        return std::nullopt;
    return StartChoice{running == "running", shown == "shown"};
}

}  // namespace

StartChoice start_choice(const std::vector<std::string>& arguments) {
    // Walks backwards, so the last well-formed switch wins and malformed ones are passed over.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        if (is_resume(*it))
            if (const std::optional<StartChoice> resumed = read_resume(*it)) return *resumed;
    // Autostart runs reminders with the window hidden; a plain start leaves them stopped with the
    // window shown.
    if (launched_by_autostart(arguments)) return {true, false};
    return {false, true};
}

std::vector<std::string> arguments_to_resume(const std::vector<std::string>& arguments, StartChoice now) {
    std::vector<std::string> out;
    for (const std::string& argument : arguments)
        if (!is_resume(argument)) out.push_back(argument);
    out.push_back(std::string(kResumeSwitch) + (now.reminders_running ? "running" : "stopped") + "," +
                  (now.window_shown ? "shown" : "hidden"));
    return out;
}

std::string setup_app(Shell& shell, const std::shared_ptr<TivoloState>& scheduler_state,
                      const SetupThreadBodies& bodies) {
    EntryMaker make(shell);
    // A failed setup leaves no entries behind and reports why.
    auto fail = [&make] {
        make.release_all();
        return make.error();
    };

    if (!make.keep(shell.create_menu_item("toggle", "Wempo starten", true))) return fail();
    const EntryHandle toggle = make.last();
    if (!make.keep(shell.create_menu_item("dnd_30", "30 min", true))) return fail();
    const EntryHandle dnd_30 = make.last();
    if (!make.keep(shell.create_menu_item("dnd_60", "60 min", true))) return fail();
    const EntryHandle dnd_60 = make.last();
    if (!make.keep(shell.create_menu_item("dnd_120", "120 min", true))) return fail();
    const EntryHandle dnd_120 = make.last();
    if (!make.keep(shell.create_menu_item("dnd_0", "Uit", true))) return fail();
    const EntryHandle dnd_0 = make.last();

    // Built after its four do-not-disturb items because it takes their handles.
    if (!make.keep(shell.create_submenu("Niet storen", true, {dnd_30, dnd_60, dnd_120, dnd_0})))
        return fail();
    const EntryHandle submenu = make.last();
    if (!make.keep(shell.create_menu_separator())) return fail();
    const EntryHandle separator = make.last();

    if (!make.keep(shell.create_menu_item("show", "Wempo openen", true))) return fail();
    const EntryHandle show = make.last();
    if (!make.keep(shell.create_menu_item("quit", "Afsluiten", true))) return fail();
    const EntryHandle quit = make.last();

    if (!make.keep(shell.create_tray_menu({toggle, submenu, separator, show, quit}))) return fail();
    const EntryHandle menu = make.last();

    TrayIconSettings settings;
    settings.menu = menu;
    settings.tooltip = "Wempo";
    settings.use_default_icon = true;
    settings.menu_on_left_click = false;
    // The callbacks capture the shell by reference, so it must outlive the icon.
    settings.on_icon_event = [&shell](const TrayIconEvent& event) { handle_tray_icon_event(shell, event); };
    settings.on_menu_event = [&shell](const std::string& id) { handle_tray_menu_event(shell, id); };
    if (!make.keep(shell.create_tray_icon(settings))) return fail();
    const EntryHandle tray_icon = make.last();

    // The 30, 60 and 120 minute items, the separator and the menu are not published.
    tray_handles().set(TrayHandles{tray_icon, toggle, submenu, dnd_0, show, quit});

    const StartChoice choice = start_choice(shell.process_arguments());
    if (choice.reminders_running) {
        auto state = require_app_state(shell);
        mark_reminders_started(*state);
        refresh_tray(shell, *state);
    }
    if (choice.window_shown) show_main_window(shell);

    // Refreshed in either case, so the tray matches the state even when reminders stay stopped.
    refresh_tray(shell, *require_app_state(shell));

    // Threads start only after every entry exists and the handles are published. The scheduler
    // lambda holds its own copy of the shared state pointer.
    shell.spawn_thread([&shell, body = bodies.tray_refresher] { body(shell); });
    shell.spawn_thread([&shell, state = scheduler_state, body = bodies.scheduler] { body(shell, state); });
    return {};
}

}  // namespace wempo
