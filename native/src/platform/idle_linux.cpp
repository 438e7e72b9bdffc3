// Idle time on Linux. Under X11 the X server's IDLETIME counter tells it,
// through the pause tests' kept X connection (platform/x11_pause_watch.h).
// Under Wayland the X server (XWayland) only sees input to X11 windows, so
// the compositor is asked: through its own idle notification where it has one
// (wlroots compositors, KWin), else over the session bus (GNOME's idle
// monitor, KDE's screen saver service); when none answers, nothing can tell
// and the answer is 0.
#include <optional>
#include <vector>

#include "platform/idle_session_bus.h"
#include "platform/no_answer.h"
#include "platform/platform.h"
#include "platform/wayland_session.h"
#include "platform/x11_pause_watch.h"

namespace wempo::platform {

namespace {

std::optional<std::uint64_t> wayland_idle_seconds(std::uint64_t away_limit_seconds) {
    std::vector<NoAnswer> why(1);
    if (auto seconds = compositor_idle_seconds(away_limit_seconds, why.front())) return seconds;
    if (auto seconds = session_bus_idle_seconds(away_limit_seconds, why)) return seconds;
    report_no_answers(why, "idle: ", "idle test: no idle time from ", "; idle time counts as 0");
    return std::nullopt;
}

std::optional<std::uint64_t> x11_idle(std::uint64_t away_limit_seconds) {
    std::vector<NoAnswer> why(1);
    const std::optional<std::uint64_t> seconds = x11_idle_seconds(away_limit_seconds, why.front());
    if (!seconds) report_no_answers(why, "idle: ", "idle test: ", "; idle time counts as 0");
    return seconds;
}

}  // namespace

std::uint64_t idle_seconds(std::uint64_t away_limit_seconds) {
    if (in_wayland_session()) return wayland_idle_seconds(away_limit_seconds).value_or(0);
    return x11_idle(away_limit_seconds).value_or(0);
}

}  // namespace wempo::platform
