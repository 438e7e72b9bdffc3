#pragma once
// Where and how large the popup window is, in logical pixels.
#include <cstdint>
#include <string>

#include "core/shell.h"

namespace wempo {

struct PopupSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// "small" 290 x 90, "large" 400 x 128, anything else 336 x 106.
PopupSize popup_window_size(const std::string& size);

// A physical coordinate divided by the scale factor: rounded to the nearest
// integer, halves away from zero, saturated to the 32-bit range.
std::int32_t to_logical(double physical, double scale_factor);

struct PopupCorner {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const PopupCorner&) const = default;
};

inline constexpr std::int32_t kPopupMargin = 16;

// The popup's logical top-left corner, 16 px inside the chosen corner of the
// monitor's work area. An unknown position means "top-right".
PopupCorner popup_corner(const MonitorInfo& monitor, const std::string& position, PopupSize size);

}  // namespace wempo
