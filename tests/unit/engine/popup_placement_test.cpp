/*
 * Checks popup geometry: the size for each size name, the corner where the popup goes in a
 * monitor's work area, and how to_logical rounds and clamps to 32 bits. Work areas are given in
 * physical pixels with a scale and corners come out in logical pixels, which is why the scaled
 * monitor gives the plain one's answers.
 */
#include "engine/popup_placement.h"

#include <gtest/gtest.h>

#include <limits>

namespace wempo {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(PopupPlacement, SizesByName) {
    const struct {
        std::string name;
        std::int32_t w, h;
    } cases[] = {
        {"small", 290, 90}, {"medium", 336, 106}, {"large", 400, 128}, {"", 336, 106}, {"tiny", 336, 106}};
    for (const auto& c : cases) {
        PopupSize s = popup_window_size(c.name);
        EXPECT_EQ(s.width, c.w) << c.name;
        EXPECT_EQ(s.height, c.h) << c.name;
    }
}

TEST(PopupPlacement, CornersOfTheWorkArea) {
    const MonitorInfo plain{0, 0, 800, 450, 1.0};
    const MonitorInfo scaled{0, 0, 1200, 675, 1.5};  // the same logical 800 x 450
    const MonitorInfo left_of_main{-1920, 0, 1920, 1040, 1.0};
    const MonitorInfo above_with_panel{100, -1080, 1920, 1040, 1.0};
    // Corners keep a 16-pixel margin. On the 800 by 450 area, top-right medium gives x = 800 - 16
    // - 336 = 448, and bottom gives y = 450 - 16 - 106 = 328. Offsets add to the monitor's origin,
    // so the monitor left of main gives x = -1920 + 1920 - 16 - 336 = -352. The one above gives y
    // = -1080 + 1040 - 16 - 106 = -162.
    const struct {
        MonitorInfo monitor;
        std::string position;
        std::string size;
        PopupCorner expected;
    } cases[] = {
        {plain, "top-right", "medium", {448, 16}},
        {plain, "bottom-left", "medium", {16, 328}},
        {plain, "top-left", "medium", {16, 16}},
        {plain, "bottom-right", "medium", {448, 328}},
        {plain, "middle", "medium", {448, 16}},  // unknown position: top-right
        {plain, "", "medium", {448, 16}},
        {plain, "bottom-right", "small", {494, 344}},
        {plain, "bottom-right", "large", {384, 306}},
        {scaled, "top-right", "medium", {448, 16}},
        {scaled, "bottom-left", "medium", {16, 328}},
        {left_of_main, "top-right", "medium", {-352, 16}},
        {left_of_main, "top-left", "medium", {-1904, 16}},
        {left_of_main, "bottom-left", "large", {-1904, 896}},
        {above_with_panel, "bottom-right", "medium", {1668, -162}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position + " " + c.size + " at x=" + std::to_string(c.monitor.x));
        EXPECT_EQ(popup_corner(c.monitor, c.position, popup_window_size(c.size)), c.expected);
    }
}

TEST(PopupPlacement, RoundsHalvesAwayFromZeroAndSaturates) {
    // Halves round away from zero: 5/2 = 2.5 gives 3 and -2.5 gives -3, and 7/4 = 1.75 gives 2.
    // Results past the 32-bit range stick at its ends.
    const struct {
        double physical, scale;
        std::int32_t expected;
    } cases[] = {
        {5, 2, 3},   {-5, 2, -3},     {3, 2, 2},       {-3, 2, -2},      {7, 4, 2},
        {-7, 4, -2}, {100, 1.25, 80}, {1e12, 1, kMax}, {-1e12, 1, kMin}, {4294967296.0, 1, kMax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_logical(c.physical, c.scale), c.expected) << c.physical << "/" << c.scale;
}

TEST(PopupPlacement, HugeWorkAreaStaysInRange) {
    // Work areas beyond the 32-bit range saturate instead of wrapping around.
    MonitorInfo far_right{std::numeric_limits<std::int64_t>::max() / 2, 0, 1ull << 40, 1ull << 40, 1.0};
    // The expected values match clamping the edges and size to 32 bits before the offsets. The
    // 2^40 height clamps to kMax, and kMax - 16 - 106 gives kMax - 122, while x stays at kMax.
    EXPECT_EQ(popup_corner(far_right, "bottom-right", popup_window_size("medium")),
              (PopupCorner{kMax, kMax - 122}));
    MonitorInfo far_left{-(1ll << 50), 0, 800, 450, 1.0};
    // The left edge -2^50 clamps to kMin, then the 16 margin or the 448 offset is added.
    EXPECT_EQ(popup_corner(far_left, "top-left", popup_window_size("medium")), (PopupCorner{kMin + 16, 16}));
    EXPECT_EQ(popup_corner(far_left, "top-right", popup_window_size("medium")),
              (PopupCorner{kMin + 448, 16}));
}

}  // namespace
}  // namespace wempo
