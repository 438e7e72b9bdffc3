/*
 * Picks the Qt platform to start with and, when that platform cannot be reached, the message
 * saying why. An empty or xcb own_platform means X11, which DISPLAY and then the reachability
 * probe decide. A wayland one needs WAYLAND_DISPLAY. Any other is taken as needing nothing.
 */
#include "shell/display_choice.h"

namespace wempo {
namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

const char* const kHint =
    " Start Wempo from a desktop session, or use scripts/run.sh, which starts it inside a virtual X server "
    "(Xvfb) when there is no display.";

const char* const kWaylandHint =
    " Wempo shows its windows through X11, which a Wayland desktop offers through XWayland: turn XWayland on "
    "in the desktop's settings, or start Wempo from a session that has it.";

std::string x11_missing(const DisplayEnvironment& e, const std::function<bool()>& reachable) {
    // Either WAYLAND_DISPLAY or a QT_QPA_PLATFORM starting with "wayland" marks a Wayland desktop;
    // this only picks the message and hint, never whether X11 is chosen.
    const bool wayland = !e.wayland_display.empty() || starts_with(e.qt_platform, "wayland");
    if (e.display.empty()) {
        if (wayland)
            return "Wempo needs a display: this Wayland session has no X server (XWayland) for it, DISPLAY "
                   "is "
                   "not set." +
                   std::string(kWaylandHint);
        return "Wempo needs a display: DISPLAY is not set." + std::string(kHint);
    }
    // The probe runs only once DISPLAY is set; an empty message means X11 is reachable.
    if (reachable()) return {};
    if (wayland)
        return "Wempo needs a display: cannot open the X display \"" + e.display + "\" of XWayland." +
               std::string(kWaylandHint);
    return "Wempo needs a display: cannot open the X display \"" + e.display + "\"." + std::string(kHint);
}

}  // namespace

DisplayChoice choose_display(const DisplayEnvironment& e, const std::function<bool()>& x_server_reachable) {
    DisplayChoice choice;
    // An empty own_platform becomes "xcb", while a value that starts with "xcb" is passed on as it
    // stands.
    if (e.own_platform.empty() || starts_with(e.own_platform, "xcb")) {
        choice.qt_platform = e.own_platform.empty() ? "xcb" : e.own_platform;
        choice.missing = x11_missing(e, x_server_reachable);
        return choice;
    }
    choice.qt_platform = e.own_platform;
    // A wayland platform is checked only for WAYLAND_DISPLAY, with no probe; the environment's
    // QT_QPA_PLATFORM plays no part here.
    if (starts_with(e.own_platform, "wayland") && e.wayland_display.empty())
        choice.missing = "Wempo needs a display: WAYLAND_DISPLAY is not set." + std::string(kHint);
    // offscreen, vnc, ...: nothing to reach.
    return choice;
}

}  // namespace wempo
