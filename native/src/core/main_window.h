#pragma once
// The settings window: closing only hides it, and every way of opening it
// shows, restores and focuses the same window.
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell.h"

namespace wempo {

enum class WindowEventKind { CloseRequested, Other };

void handle_window_event(Shell& shell, const std::string& label, WindowEventKind event);
void show_main_window(Shell& shell);
void handle_second_instance(Shell& shell, const std::vector<std::string>& arguments,
                            const std::filesystem::path& working_folder);

}  // namespace wempo
