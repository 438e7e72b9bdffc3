#pragma once
// The settings window on a screen smaller than the window. Its page is laid
// out for one fixed size; where the work area cannot hold that size and the
// window manager's frame around it, the window takes the largest size of the
// same shape that fits and the page is drawn at the matching zoom, so that
// every part of it, the frame's close button included, stays on screen.
// Sizes and places are in logical pixels.

namespace wempo {

struct WorkArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WindowPlace {
    int x = 0;  // the frame's top-left corner
    int y = 0;
    int width = 0;  // the window's own size, inside its frame
    int height = 0;
    double zoom = 1.0;  // the page's zoom factor

    bool operator==(const WindowPlace&) const = default;
};

// The page cannot be drawn smaller than this (the web engine's lowest zoom).
inline constexpr double kLowestZoom = 0.25;

// The window of `width` x `height` with its frame centred in `area`, at that
// size and zoom 1 when it fits there with its frame; otherwise the largest
// size of that shape that fits.
WindowPlace fit_window(const WorkArea& area, const FrameMargins& frame, int width, int height);

// Whether the window at (x, y) of that size, with its frame, lies inside `area`.
bool frame_inside(const WorkArea& area, const FrameMargins& frame, int x, int y, int width, int height);

}  // namespace wempo
