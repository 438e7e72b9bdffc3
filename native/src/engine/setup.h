#pragma once
// The setup hook: tray, start choice, and the two background threads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "engine/scheduler.h"

namespace wempo {

// True at the first argument (the program path included) that is exactly
// "--autostart".
bool launched_by_autostart(const std::vector<std::string>& arguments);

// How a start begins: reminders running or stopped, the settings window
// shown or hidden.
struct StartChoice {
    bool reminders_running = false;
    bool window_shown = true;

    bool operator==(const StartChoice&) const = default;
};

// The argument by which a copy that the program started again in its own
// place (its display back, its session bus answering at last) takes over how
// the copy before was: "--resume=running,hidden" and the like.
inline constexpr std::string_view kResumeSwitch = "--resume=";

// From the arguments: the last "--resume=" one that reads whole, else
// "--autostart" (running, hidden), else a plain start (stopped, shown).
StartChoice start_choice(const std::vector<std::string>& arguments);

// The arguments of a copy started again in place: `arguments` without their
// "--resume=" ones, and one for `now` at the end.
std::vector<std::string> arguments_to_resume(const std::vector<std::string>& arguments, StartChoice now);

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
