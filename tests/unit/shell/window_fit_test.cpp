#include "shell/window_fit.h"

#include <gtest/gtest.h>

namespace wempo {
namespace {

constexpr int kWidth = 1050;
constexpr int kHeight = 640;

TEST(WindowFit, TheSettingsWindowStaysWhollyOnSmallScreens) {
    struct Row {
        const char* what;
        WorkArea area;
        FrameMargins frame;
        WindowPlace expected;
    };
    const Row rows[] = {
        // Large enough: its own size at zoom 1, the frame centred in the area.
        {"1920 x 1080, panel below", {0, 0, 1920, 1040}, {1, 30, 1, 1}, {434, 184, 1050, 640, 1.0}},
        {"1920 x 1080 under GNOME's 32-pixel top bar, 37-pixel title bar",
         {0, 32, 1920, 1048},
         {0, 37, 0, 0},
         {435, 217, 1050, 640, 1.0}},
        {"second monitor right of the first",
         {1920, 0, 2560, 1440},
         {0, 37, 0, 0},
         {2675, 381, 1050, 640, 1.0}},
        {"no frame known", {0, 0, 1920, 1080}, {0, 0, 0, 0}, {435, 220, 1050, 640, 1.0}},
        {"an odd pixel of room left over", {0, 0, 1053, 672}, {1, 30, 1, 1}, {0, 0, 1050, 640, 1.0}},
        {"just large enough with the frame", {0, 0, 1052, 671}, {1, 30, 1, 1}, {0, 0, 1050, 640, 1.0}},
        {"little room to spare", {0, 0, 1060, 700}, {5, 30, 5, 5}, {0, 12, 1050, 640, 1.0}},
        // Too small: the largest size of the same shape inside the area with the frame.
        {"1920 x 1080 at 200 %, top bar", {0, 27, 960, 513}, {0, 37, 0, 0}, {90, 27, 780, 476, 780.0 / 1050}},
        {"1366 x 768 at 125 %, panel below",
         {0, 0, 1093, 570},
         {1, 30, 1, 1},
         {103, 0, 884, 539, 884.0 / 1050}},
        {"only the frame does not fit", {0, 0, 1060, 650}, {5, 30, 5, 5}, {21, 0, 1008, 615, 1008.0 / 1050}},
        {"narrow: width decides", {100, 50, 800, 900}, {2, 20, 2, 2}, {100, 246, 796, 485, 485.0 / 640}},
        {"no frame known yet", {0, 0, 960, 540}, {0, 0, 0, 0}, {37, 0, 885, 540, 885.0 / 1050}},
        // Below the lowest zoom: the title bar stays at the area's top-left.
        {"smaller than the page can be drawn", {10, 20, 200, 150}, {1, 30, 1, 1}, {10, 20, 263, 160, 0.25}},
    };
    for (const Row& row : rows) {
        const WindowPlace place = fit_window(row.area, row.frame, kWidth, kHeight);
        EXPECT_EQ(place.x, row.expected.x) << row.what;
        EXPECT_EQ(place.y, row.expected.y) << row.what;
        EXPECT_EQ(place.width, row.expected.width) << row.what;
        EXPECT_EQ(place.height, row.expected.height) << row.what;
        EXPECT_NEAR(place.zoom, row.expected.zoom, 1e-9) << row.what;
        // The page at that zoom needs no more room than the window has.
        EXPECT_LE(kWidth * place.zoom, place.width + 1e-9) << row.what;
        EXPECT_LE(kHeight * place.zoom, place.height + 1e-9) << row.what;
        if (place.zoom > kLowestZoom) {
            EXPECT_TRUE(frame_inside(row.area, row.frame, place.x, place.y, place.width, place.height))
                << row.what;
            // The frame's middle on the area's, to the half pixel that an odd room leaves.
            const int outer_width = place.width + row.frame.left + row.frame.right;
            const int outer_height = place.height + row.frame.top + row.frame.bottom;
            EXPECT_LE(std::abs(2 * place.x + outer_width - (2 * row.area.x + row.area.width)), 1) << row.what;
            EXPECT_LE(std::abs(2 * place.y + outer_height - (2 * row.area.y + row.area.height)), 1)
                << row.what;
            // The same shape, to the pixel.
            EXPECT_LE(std::abs(place.width * kHeight - place.height * kWidth), kWidth) << row.what;
        }
    }
}

TEST(WindowFit, FrameInsideChecksEveryEdge) {
    const WorkArea area{0, 27, 960, 513};
    const FrameMargins frame{1, 30, 1, 1};
    EXPECT_TRUE(frame_inside(area, frame, 0, 27, 958, 482));
    EXPECT_FALSE(frame_inside(area, frame, -1, 27, 958, 482));
    EXPECT_FALSE(frame_inside(area, frame, 0, 26, 958, 482));
    EXPECT_FALSE(frame_inside(area, frame, 1, 27, 958, 482));
    EXPECT_FALSE(frame_inside(area, frame, 0, 28, 958, 482));
}

}  // namespace
}  // namespace wempo
