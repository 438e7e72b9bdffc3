// Idle time on Linux. Under X11 the X server's screen-saver extension knows
// when the last input came. Under Wayland the X server (XWayland) only sees
// input to X11 windows, so the compositor is asked: through its own idle
// notification where it has one (wlroots compositors, KWin), else over the
// session bus (GNOME's idle monitor, KDE's screen saver service); when none
// answers, nothing can tell and the answer is 0.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <optional>
#include <vector>

#include "core/error_line.h"
#include "platform/idle_session_bus.h"
#include "platform/platform.h"
#include "platform/wayland_session.h"

namespace wempo::platform {

namespace {

std::optional<std::uint64_t> x11_idle_millis() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        report_once("idle: no X display", "idle test: cannot open the X display; idle time counts as 0");
        return std::nullopt;
    }
    std::optional<std::uint64_t> result;
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) {
        report_once("idle: no screen-saver extension",
                    "idle test: the X server has no screen-saver extension; idle time counts as 0");
    } else if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
        if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
            result = static_cast<std::uint64_t>(info->idle);
        else
            report_once("idle: query failed",
                        "idle test: the X server did not tell the idle time; it counts as 0");
        XFree(info);
    }
    XCloseDisplay(display);
    return result;
}

std::optional<std::uint64_t> wayland_idle_seconds(std::uint64_t away_limit_seconds) {
    std::vector<NoAnswer> why(1);
    if (auto seconds = compositor_idle_seconds(away_limit_seconds, why.front())) return seconds;
    if (auto seconds = session_bus_idle_seconds(away_limit_seconds, why)) return seconds;
    report_no_answers(why, "idle: ", "idle test: no idle time from ", "; idle time counts as 0");
    return std::nullopt;
}

}  // namespace

std::uint64_t idle_seconds(std::uint64_t away_limit_seconds) {
    if (in_wayland_session()) return wayland_idle_seconds(away_limit_seconds).value_or(0);
    std::optional<std::uint64_t> millis = x11_idle_millis();
    return millis ? *millis / 1000u : 0u;
}

}  // namespace wempo::platform
