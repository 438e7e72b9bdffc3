#pragma once
// The setup hook: tray, start choice, and the two background threads.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/shell.h"
#include "engine/scheduler.h"

namespace wempo {

// True at the first argument (the program path included) that is exactly
// "--autostart".
bool launched_by_autostart(const std::vector<std::string>& arguments);

// What the two background threads run.
struct SetupThreadBodies {
    std::function<void(Shell&)> tray_refresher;
    std::function<void(Shell&, std::shared_ptr<TivoloState>)> scheduler;
};

// The program's own bodies: tray_refresh_loop and scheduler_thread_body.
SetupThreadBodies default_thread_bodies();

// Empty on success, else the error of the first shell call that failed.
// The scheduler thread is handed `scheduler_state`.
std::string setup_app(Shell& shell, const std::shared_ptr<TivoloState>& scheduler_state);
std::string setup_app(Shell& shell, const std::shared_ptr<TivoloState>& scheduler_state,
                      const SetupThreadBodies& bodies);

}  // namespace wempo
