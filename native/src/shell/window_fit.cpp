#include "shell/window_fit.h"

#include <algorithm>
#include <cmath>

namespace wempo {

bool frame_inside(const WorkArea& area, const FrameMargins& frame, int x, int y, int width, int height) {
    const int outer_width = width + frame.left + frame.right;
    const int outer_height = height + frame.top + frame.bottom;
    return x >= area.x && y >= area.y && x + outer_width <= area.x + area.width &&
           y + outer_height <= area.y + area.height;
}

WindowPlace fit_window(const WorkArea& area, const FrameMargins& frame, int width, int height) {
    const int frame_width = frame.left + frame.right;
    const int frame_height = frame.top + frame.bottom;
    WindowPlace place;
    if (width <= 0 || height <= 0) return place;
    if (width + frame_width <= area.width && height + frame_height <= area.height) {
        place.width = width;
        place.height = height;
    } else {
        const double room_width = std::max(area.width - frame_width, 1);
        const double room_height = std::max(area.height - frame_height, 1);
        const double scale = std::min(room_width / width, room_height / height);
        if (scale < kLowestZoom) {
            // The page at its smallest, whole.
            place.width = static_cast<int>(std::ceil(width * kLowestZoom));
            place.height = static_cast<int>(std::ceil(height * kLowestZoom));
            place.zoom = kLowestZoom;
        } else {
            // A side that the room sets exactly must not lose a pixel to rounding.
            place.width = std::max(static_cast<int>(std::floor(width * scale + 1e-9)), 1);
            place.height = std::max(static_cast<int>(std::floor(height * scale + 1e-9)), 1);
            // The page is laid out in at least its own size: the zoom of the side
            // that was cut the most.
            place.zoom = std::min(static_cast<double>(place.width) / width,
                                  static_cast<double>(place.height) / height);
        }
    }
    // The frame, not the window inside it, centred: a tall title bar would
    // otherwise push the window below the middle. At the area's top-left
    // when even the smallest page is larger, so that the title bar stays
    // reachable.
    place.x = area.x + std::max((area.width - place.width - frame_width) / 2, 0);
    place.y = area.y + std::max((area.height - place.height - frame_height) / 2, 0);
    return place;
}

}  // namespace wempo
