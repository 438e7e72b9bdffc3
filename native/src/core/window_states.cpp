/*
 * Turns KWin's state bits into a WindowState and asks whether any tracked window is active, full
 * screen and not minimised at once.
 */
#include "core/window_states.h"

#include <algorithm>

namespace wempo {

WindowState plasma_window_state(std::uint32_t flags) {
    return {(flags & kPlasmaStateActive) != 0, (flags & kPlasmaStateFullscreen) != 0,
            (flags & kPlasmaStateMinimized) != 0};
}

bool WindowStates::fullscreen_in_front() const {
    // An empty window list gives false.
    return std::any_of(windows_.begin(), windows_.end(), [](const auto& entry) {
        const WindowState& s = entry.second;
        return s.active && s.fullscreen && !s.minimized;
    });
}

}  // namespace wempo
