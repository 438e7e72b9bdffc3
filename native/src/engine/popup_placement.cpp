/*
 * Picks the popup's size in logical pixels from the size setting and works out its top-left
 * corner. It converts the monitor's physical work area to logical pixels, then steps in from the
 * chosen edges by the popup's size and the margin. Every result is held to the 32-bit range.
 */
#include "engine/popup_placement.h"

#include <cmath>
#include <limits>

namespace wempo {

namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int32_t saturate(std::int64_t v) {
    if (v < kMin32) return static_cast<std::int32_t>(kMin32);
    if (v > kMax32) return static_cast<std::int32_t>(kMax32);
    return static_cast<std::int32_t>(v);
}

}  // namespace

PopupSize popup_window_size(const std::string& size) {
    if (size == "small") return {290, 90};
    if (size == "large") return {400, 128};
    // Any size other than "small" or "large", including an empty one, gets the middle size.
    return {336, 106};
}

std::int32_t to_logical(double physical, double scale_factor) {
    // For example, 1921 / 2 = 960.5 rounds to 961, and -1 / 2 = -0.5 rounds to -1.
    double v = std::round(physical / scale_factor);  // halves away from zero
    // A NaN, as from 0 / 0, gives 0. A nonzero value divided by a zero scale is infinite and
    // saturates below.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(kMin32)) return static_cast<std::int32_t>(kMin32);
    if (v >= static_cast<double>(kMax32)) return static_cast<std::int32_t>(kMax32);
    return static_cast<std::int32_t>(v);
}

PopupCorner popup_corner(const MonitorInfo& monitor, const std::string& position, PopupSize size) {
    // The sums are made in 64 bits so that a saturated work area cannot
    // overflow; the corner is then held to the 32-bit range again.
    std::int64_t x = to_logical(static_cast<double>(monitor.x), monitor.scale_factor);
    std::int64_t y = to_logical(static_cast<double>(monitor.y), monitor.scale_factor);
    std::int64_t w = to_logical(static_cast<double>(monitor.width), monitor.scale_factor);
    std::int64_t h = to_logical(static_cast<double>(monitor.height), monitor.scale_factor);
    // Top-right is the default. For example, with x 0, width 1920 and width 336, left is 1920 -
    // 336 - 16 = 1568 and top is 16.
    std::int64_t left = x + w - size.width - kPopupMargin;
    std::int64_t top = y + kPopupMargin;
    if (position == "top-left") {
        left = x + kPopupMargin;
    } else if (position == "bottom-left") {
        left = x + kPopupMargin;
        // The bottom corners put the popup's lower edge 16 px above the bottom of the work area.
        top = y + h - size.height - kPopupMargin;
    } else if (position == "bottom-right") {
        top = y + h - size.height - kPopupMargin;
    }
    return {saturate(left), saturate(top)};
}

}  // namespace wempo
