#pragma once
// Which Qt platform the program runs on, decided before Qt starts. The card
// must be placed in a screen corner by the program itself, which a Wayland
// client cannot do: Wempo runs on X11 (XWayland on a Wayland desktop)
// whatever QT_QPA_PLATFORM asks for, since desktops and users often set that
// for every program. WEMPO_QPA_PLATFORM, the program's own variable, may
// choose another platform (for tests).
#include <functional>
#include <string>

namespace wempo {

struct DisplayEnvironment {
    std::string own_platform;     // WEMPO_QPA_PLATFORM
    std::string display;          // DISPLAY
    std::string wayland_display;  // WAYLAND_DISPLAY
    std::string qt_platform;      // QT_QPA_PLATFORM as the environment has it
};

struct DisplayChoice {
    std::string qt_platform;  // what QT_QPA_PLATFORM is set to
    std::string missing;      // "Wempo needs a display: ..." when none can be reached, else empty
};

// `x_server_reachable` is asked only when the choice depends on it.
DisplayChoice choose_display(const DisplayEnvironment& environment,
                             const std::function<bool()>& x_server_reachable);

}  // namespace wempo
