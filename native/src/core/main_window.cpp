#include "core/main_window.h"

namespace wempo {

void handle_window_event(Shell& shell, const std::string& label, WindowEventKind event) {
    if (label != "main" || event != WindowEventKind::CloseRequested) return;
    shell.prevent_window_close(label);
    shell.hide_window(label);
}

void show_main_window(Shell& shell) {
    if (!shell.find_window("main")) return;
    // Each step runs even when the one before it did nothing.
    shell.show_window("main");
    shell.unminimize_window("main");
    shell.focus_window("main");
}

void handle_second_instance(Shell& shell, const std::vector<std::string>& /*arguments*/,
                            const std::filesystem::path& /*working_folder*/) {
    // A second start only brings the settings window forward; its arguments,
    // "--autostart" included, change nothing.
    show_main_window(shell);
}

}  // namespace wempo
