/*
 * Keeps the process-wide tray handle record, and looks up the registered state, ending the program
 * with a message when no state is registered.
 */
#include "engine/tray_handles.h"

#include <cstdio>
#include <cstdlib>

namespace wempo {

Guarded<std::optional<TrayHandles>>& tray_handles() {
    // A function-local static, created on the first call.
    static Guarded<std::optional<TrayHandles>> handles;
    return handles;
}

void reset_tray_handles() { tray_handles().set(std::nullopt); }

std::shared_ptr<TivoloState> require_app_state(Shell& shell) {
    auto state = shell.lookup_app_state();
    if (!state) {
        std::fputs("fatal: no state of type TivoloState is registered with the application\n", stderr);
        std::abort();
    }
    return state;
}

}  // namespace wempo
