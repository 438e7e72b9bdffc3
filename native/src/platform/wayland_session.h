#pragma once
// The program's own connection to the Wayland compositor, for the pause tests
// (Qt's windows run on XWayland and never talk to it). One connection for the
// process, made at the first question by a thread of its own that then reads
// the compositor's events for as long as the process runs; the questions only
// read what that thread last saw.
#include <cstdint>
#include <optional>

#include "platform/no_answer.h"

namespace wempo::platform {

// The desktop is a Wayland session (WAYLAND_DISPLAY is set); an X11 session
// keeps to the X server alone.
bool in_wayland_session();

// Whether the activated toplevel window is full screen, from the wlroots
// compositors' toplevel list; none, with `why` set, where the compositor
// offers none or cannot be reached.
std::optional<bool> compositor_fullscreen_in_front(NoAnswer& why);

// Whole seconds of idle time from the compositor's idle notification
// (ext-idle-notify-v1, else org_kde_kwin_idle), armed with `limit_seconds` as
// its timeout and armed again when the limit changes; 0 while the user was
// active within the limit. None, with `why` set, where the compositor has no
// idle notification or cannot be reached.
std::optional<std::uint64_t> compositor_idle_seconds(std::uint64_t limit_seconds, NoAnswer& why);

}  // namespace wempo::platform
