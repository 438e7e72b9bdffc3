#pragma once
// The setup hook: tray, start choice, and the two background threads.
#include <string>
#include <vector>

#include "core/shell.h"
#include "engine/scheduler.h"

namespace wempo {

bool launched_by_autostart(const std::vector<std::string>& arguments);

// Empty on success, else the error of the first shell call that failed.
std::string setup_app(Shell& shell, const SchedulerCells& cells);

}  // namespace wempo
