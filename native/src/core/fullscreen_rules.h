#pragma once
// Whether the active X11 window counts as full screen, from what the window
// manager and the program say of it (EWMH and Motif hints): it counts when the
// window manager says it is full screen, or when it has no frame, is not
// maximised and covers its whole monitor. A title bar never counts, the window
// manager's or one the program draws itself: such programs (browsers, GNOME
// programs) ask for no frame and, maximised on a monitor without a panel,
// cover it like a full-screen window would. Their drawn shadows
// (_GTK_FRAME_EXTENTS) are not part of what they cover. Desktop and dock
// windows never count. Whatever cannot be read means "not full screen".
//
// The X code reads the facts; this decides, and calls nothing.
#include <cstdint>
#include <optional>
#include <vector>

namespace wempo {

struct ScreenRect {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// A 32-bit-format window property; none when the window has none.
using CardinalList = std::optional<std::vector<std::uint32_t>>;

struct ActiveWindowFacts {
    bool desktop_or_dock = false;    // its _NET_WM_WINDOW_TYPE names either
    bool fullscreen = false;         // its _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN
    bool maximized = false;          // ... or either _NET_WM_STATE_MAXIMIZED_*
    CardinalList frame_extents;      // _NET_FRAME_EXTENTS: the window manager's frame
    CardinalList motif_hints;        // _MOTIF_WM_HINTS: flags, functions, decorations, ...
    CardinalList drawn_shadows;      // _GTK_FRAME_EXTENTS: left, right, top, bottom
    std::optional<ScreenRect> area;  // its own area in root coordinates; none when unreadable
};

// The monitor with the largest share of `window`, else the closest one; the
// whole `root` when there are no monitors.
ScreenRect nearest_monitor(const ScreenRect& window, const std::vector<ScreenRect>& monitors,
                           const ScreenRect& root);

// Whether the answer depends on the window's area and its monitor: the
// properties alone do not decide it. Only then are they asked for.
bool needs_area(const ActiveWindowFacts& window);

// `monitors` as RandR names them (may be empty), `root` the root window's area.
bool counts_as_fullscreen(const ActiveWindowFacts& window, const std::vector<ScreenRect>& monitors,
                          const ScreenRect& root);

}  // namespace wempo
