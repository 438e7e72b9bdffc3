// Kept apart from setup.cpp so that setup_app can be exercised with other
// thread bodies without pulling in the scheduler.
#include "engine/setup.h"
#include "engine/tray.h"

namespace wempo {

SetupThreadBodies default_thread_bodies() {
    return SetupThreadBodies{
        [](Shell& shell) { tray_refresh_loop(shell); },
        [](Shell& shell, SchedulerCells cells) { scheduler_thread_body(shell, std::move(cells)); },
    };
}

std::string setup_app(Shell& shell, const SchedulerCells& cells) {
    return setup_app(shell, cells, default_thread_bodies());
}

}  // namespace wempo
