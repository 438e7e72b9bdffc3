// Kept apart from setup.cpp so that setup_app can be exercised with other
// thread bodies without pulling in the scheduler.
#include "engine/setup.h"
#include "engine/tray.h"

namespace wempo {

SetupThreadBodies default_thread_bodies() {
    return SetupThreadBodies{
        [](Shell& shell) { tray_refresh_loop(shell); },
        [](Shell& shell, std::shared_ptr<TivoloState> state) {
            scheduler_thread_body(shell, std::move(state));
        },
    };
}

std::string setup_app(Shell& shell, const std::shared_ptr<TivoloState>& scheduler_state) {
    return setup_app(shell, scheduler_state, default_thread_bodies());
}

}  // namespace wempo
