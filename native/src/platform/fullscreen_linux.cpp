// Full-screen test on Linux. On a Wayland session the compositor is asked
// first, where it tells which window is in front (wlroots compositors), then
// the session bus, whether a program keeps the desktop from going idle (how
// video players and presentation programs say they are showing something,
// on GNOME and KDE); X11 programs on XWayland are seen as on an X11 session,
// through the pause tests' kept X connection (platform/x11_pause_watch.h),
// whose rules are in core/fullscreen_rules.h.
#include <optional>
#include <vector>

#include "platform/inhibit_session_bus.h"
#include "platform/no_answer.h"
#include "platform/platform.h"
#include "platform/wayland_session.h"
#include "platform/x11_pause_watch.h"

namespace wempo::platform {

namespace {

// The compositor, then the session bus; none when neither can tell, and then
// why each could not is told once.
std::optional<bool> wayland_fullscreen_or_busy() {
    std::vector<NoAnswer> why(1);
    const std::optional<bool> compositor = compositor_fullscreen_in_front(why.front());
    if (compositor && *compositor) return true;
    const std::optional<bool> inhibited = session_bus_idle_inhibited(why);
    if (inhibited) return *inhibited;
    if (compositor) return false;
    report_no_answers(why, "full screen: ", "full-screen test: nothing known from ",
                      "; it counts as not full screen");
    return std::nullopt;
}

bool x11_fullscreen() {
    std::vector<NoAnswer> why(1);
    const std::optional<bool> answer = x11_fullscreen_in_front(why.front());
    if (!answer)
        report_no_answers(why, "full screen: ", "full-screen test: ", "; nothing counts as full screen");
    return answer.value_or(false);
}

}  // namespace

bool is_fullscreen_or_busy() {
    if (in_wayland_session() && wayland_fullscreen_or_busy().value_or(false)) return true;
    return x11_fullscreen();
}

}  // namespace wempo::platform
