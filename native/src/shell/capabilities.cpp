/*
 * Builds a fixed table mapping each shell operation, written "group:name", to the labels of the
 * windows whose pages may call it, and judges each call against it. The core set is built once and
 * granted to both windows; the updater set and the restart go to main alone. decide_call requires
 * the application's own origin before anything else.
 */
#include "shell/capabilities.h"

#include <initializer_list>

namespace wempo {
namespace {

void add_group(std::set<std::string>& out, const char* group, std::initializer_list<const char*> names) {
    // Each name gets its group and a colon: add_group(ops, "path", {"join"}) adds "path:join"; a
    // repeated name is absorbed by the set.
    for (const char* name : names) out.insert(std::string(group) + ":" + name);
}

std::set<std::string> make_core_default() {
    std::set<std::string> ops;
    add_group(ops, "app",
              // No show or hide: no page may show or hide a window, the application's included.
              {"version", "name", "identifier", "runtime_version", "default_window_icon", "theme"});
    add_group(ops, "event", {"emit", "emit_to", "listen", "unlisten"});
    add_group(ops, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
    add_group(ops, "menu",
              {"new",
               "append",
               "prepend",
               "insert",
               "remove",
               "remove_at",
               "items",
               "get",
               "popup",
               "create_default",
               "set_as_app_menu",
               "set_as_window_menu",
               "text",
               "set_text",
               "is_enabled",
               "set_enabled",
               "set_accelerator",
               "set_as_windows_menu",
               "set_as_help_menu",
               "is_checked",
               "set_checked",
               "set_icon"});
    add_group(ops, "path",
              {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
               "is_absolute"});
    add_group(ops, "resources", {"close"});
    add_group(ops, "tray",
              {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
               "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_menu_on_left_click", "rect"});
    add_group(ops, "webview", {"webviews", "position", "size", "print"});
    // Apart from the maximize toggle these are queries: moving, resizing,
    // showing, hiding and closing windows stays with the native side.
    add_group(ops, "window",
              {"windows",
               "scale_factor",
               "inner_position",
               "outer_position",
               "inner_size",
               "outer_size",
               "is_fullscreen",
               "is_minimized",
               "is_maximized",
               "is_focused",
               "is_decorated",
               "is_resizable",
               "is_maximizable",
               "is_minimizable",
               "is_closable",
               "is_visible",
               "is_enabled",
               "is_always_on_top",
               "is_skip_taskbar",
               "title",
               "theme",
               "current_monitor",
               "primary_monitor",
               "monitor_from_point",
               "available_monitors",
               "cursor_position",
               "size_constraints",
               "internal_toggle_maximize"});
    return ops;
}

}  // namespace

const std::set<std::string>& core_default_operations() {
    // The function-local static is built on the first call, once even under concurrent first
    // calls, and every later call returns the same set by reference.
    static const std::set<std::string> ops = make_core_default();
    return ops;
}

const std::set<std::string>& updater_default_operations() {
    static const std::set<std::string> ops = {"updater:check", "updater:download", "updater:install",
                                              "updater:download_and_install"};
    return ops;
}

CapabilityTable build_capability_table() {
    CapabilityTable table;
    // Assignment gives each core operation exactly the two windows; the updater and restart lines
    // use insert, which through operator[] creates an empty entry for a new key and otherwise adds
    // main to the labels already there.
    for (const auto& op : core_default_operations()) table.allowed[op] = {"main", "popup"};
    for (const auto& op : updater_default_operations()) table.allowed[op].insert("main");
    // Of process control only the restart, and only for the settings page.
    table.allowed["process:restart"].insert("main");
    return table;
}

CallDecision decide_call(const CapabilityTable& table, CallKind kind, const std::string& operation,
                         const std::string& window_label, bool from_app_origin) {
    // The origin test comes first, so a foreign page is refused even for program commands, which
    // get "command " in front to tell them apart: "command foo not allowed: ...".
    if (!from_app_origin) {
        const std::string what = kind == CallKind::ProgramCommand ? "command " + operation : operation;
        return {false, what + " not allowed: the calling page is not of the application's own origin"};
    }
    // Program commands are not in the table; past the origin test they are allowed for any window.
    if (kind == CallKind::ProgramCommand) return {true, {}};
    auto it = table.allowed.find(operation);
    // An operation needs both an entry and the caller's label: "window:title" from popup is
    // allowed, "updater:check" from popup is refused as "updater:check not allowed on window
    // popup", and an unknown operation is refused for every window.
    if (it != table.allowed.end() && it->second.count(window_label) != 0) return {true, {}};
    return {false, operation + " not allowed on window " + window_label};
}

}  // namespace wempo
