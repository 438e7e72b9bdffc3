/*
 * Checks counts_as_fullscreen, which decides whether the active window fills its screen, and
 * needs_area, which says whether that answer rests on the window's place. A window the window
 * manager marks full screen counts, whatever its size, unless it is a desktop or dock. Otherwise,
 * in the cases below, a window counts when it is undecorated, neither maximised nor framed, and
 * covers its monitor once any drawn shadow margins are taken off. nearest_monitor chooses that
 * monitor by largest overlap, then by distance, and falls back to the root rectangle when no
 * monitors are given.
 */
#include "core/fullscreen_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wempo {
namespace {

// ScreenRect reads as x, y, width, height: the second monitor starts at x 1280, is 1920 wide and
// reaches down to y 1180.
const ScreenRect kRoot{0, 0, 1280, 1024};
const std::vector<ScreenRect> kOneMonitor{{0, 0, 1280, 1024}};
// Side by side, the second one larger and a little lower.
const std::vector<ScreenRect> kTwoMonitors{{0, 0, 1280, 1024}, {1280, 100, 1920, 1080}};

// Motif hints whose first word is 2 (bit 1 set). The cases below show that this bit makes the
// third word, here 0, the decorations, so the window asks for none.
const CardinalList kNoDecorations = std::vector<std::uint32_t>{1u << 1, 0, 0, 0, 0};

// An undecorated window at the given place with nothing else set. Most cases start from it and
// change one thing.
ActiveWindowFacts undecorated(ScreenRect area) {
    ActiveWindowFacts w;
    w.motif_hints = kNoDecorations;
    w.area = area;
    return w;
}

// Takes the window by value, applies one change and returns it, so a case can be written inline
// from a base.
template <class F>
ActiveWindowFacts with(ActiveWindowFacts w, F change) {
    change(w);
    return w;
}

TEST(FullscreenRules, WhatCountsAsFullScreen) {
    struct Case {
        const char* what;
        ActiveWindowFacts window;
        std::vector<ScreenRect> monitors;
        bool needs_area;
        bool counts;
    };
    // With two monitors, {0,0,3000,1024} overlaps the second by 1720 × 924 = 1,589,280 and the
    // first by 1280 × 1024 = 1,310,720. The second monitor is therefore its monitor, and the
    // window reaches only y 1024 of that monitor's 1180, so it does not count. {0,0,1380,1024}
    // overlaps the second by only 100 × 924, so the first is its monitor, and it covers the first.
    const Case cases[] = {
        {"the window manager says full screen, whatever its size",
         with(ActiveWindowFacts{}, [](auto& w) { w.fullscreen = true; }), kOneMonitor, false, true},
        {"full screen and maximised: full screen wins",
         with(ActiveWindowFacts{}, [](auto& w) { w.fullscreen = w.maximized = true; }), kOneMonitor, false,
         true},
        {"a dock that says full screen never counts",
         with(undecorated(kRoot), [](auto& w) { w.desktop_or_dock = w.fullscreen = true; }), kOneMonitor,
         false, false},
        {"the desktop, undecorated over the whole screen",
         with(undecorated(kRoot), [](auto& w) { w.desktop_or_dock = true; }), kOneMonitor, false, false},
        {"undecorated and covering its monitor", undecorated(kRoot), kOneMonitor, true, true},
        {"undecorated, larger than its monitor", undecorated({-5, -5, 1300, 1040}), kOneMonitor, true, true},
        {"undecorated, leaving a panel free", undecorated({0, 0, 1280, 990}), kOneMonitor, true, false},
        {"undecorated and maximised: a program drawing its own title bar",
         with(undecorated(kRoot), [](auto& w) { w.maximized = true; }), kOneMonitor, false, false},
        {"as large as the screen with the window manager's frame",
         with(undecorated(kRoot),
              [](auto& w) {
                  // Non-zero frame extents mean the window manager frames it: it does not count
                  // even at the screen's size, and its area is not needed.
                  w.frame_extents = std::vector<std::uint32_t>{1, 1, 20, 1};
              }),
         kOneMonitor, false, false},
        {"a frame of nothing is no frame",
         with(undecorated(kRoot),
              [](auto& w) {
                  // Extents of all zeros are taken as no frame at all.
                  w.frame_extents = std::vector<std::uint32_t>{0, 0, 0, 0};
              }),
         kOneMonitor, true, true},
        {"no Motif hints: decorated", with(undecorated(kRoot), [](auto& w) { w.motif_hints.reset(); }),
         kOneMonitor, false, false},
        {"Motif hints that do not set the decorations field",
         with(undecorated(kRoot),
              [](auto& w) {
                  w.motif_hints = std::vector<std::uint32_t>{1, 0, 0, 0, 0};
              }),
         kOneMonitor, false, false},
        {"Motif hints asking for some decorations",
         with(undecorated(kRoot),
              [](auto& w) {
                  w.motif_hints = std::vector<std::uint32_t>{2, 0, 1, 0, 0};
              }),
         kOneMonitor, false, false},
        {"Motif hints too short to hold the decorations",
         with(undecorated(kRoot),
              [](auto& w) {
                  w.motif_hints = std::vector<std::uint32_t>{2, 0};
              }),
         kOneMonitor, false, false},
        {"undecorated whose place cannot be read", with(undecorated(kRoot), [](auto& w) { w.area.reset(); }),
         kOneMonitor, true, false},
        {"drawn shadows outside the screen: the drawn window covers it",
         with(undecorated({-20, -20, 1320, 1064}),
              [](auto& w) {
                  // Margins of 20 on every side take {-20,-20,1320,1064} in to {0,0,1280,1024},
                  // exactly the monitor.
                  w.drawn_shadows = std::vector<std::uint32_t>{20, 20, 20, 20};
              }),
         kOneMonitor, true, true},
        {"drawn shadows reaching the edges: the drawn window does not cover it",
         with(undecorated(kRoot),
              [](auto& w) {
                  // The same margins on a screen-sized window leave {20,20,1240,984} drawn, which
                  // leaves a border of the screen uncovered.
                  w.drawn_shadows = std::vector<std::uint32_t>{20, 20, 20, 20};
              }),
         kOneMonitor, true, false},
        {"shadow margins not all given are not read",
         with(undecorated(kRoot),
              [](auto& w) {
                  // Three margins instead of four are ignored, so the whole area counts.
                  w.drawn_shadows = std::vector<std::uint32_t>{20, 20, 20};
              }),
         kOneMonitor, true, true},
        {"shadow margins past any screen leave nothing drawn",
         with(undecorated(kRoot),
              [](auto& w) {
                  // Margins larger than the window's width leave no drawn area at all, so it
                  // covers nothing.
                  w.drawn_shadows = std::vector<std::uint32_t>{4000000000u, 4000000000u, 0, 0};
              }),
         kOneMonitor, true, false},
        {"covering the second monitor", undecorated({1280, 100, 1920, 1080}), kTwoMonitors, true, true},
        {"covering the first monitor and a strip of the second", undecorated({0, 0, 1380, 1024}),
         kTwoMonitors, true, true},
        {"mostly on the second monitor, covering the first", undecorated({0, 0, 3000, 1024}), kTwoMonitors,
         true, false},
        {"no monitors known: the root window is the screen", undecorated(kRoot), {}, true, true},
        {"no monitors known, smaller than the root window", undecorated({0, 0, 1280, 1000}), {}, true, false},
    };
    for (const auto& c : cases) {
        // Both functions are asked of every case. A window can need its area and still not count,
        // as when the area cannot be read.
        EXPECT_EQ(needs_area(c.window), c.needs_area) << c.what;
        EXPECT_EQ(counts_as_fullscreen(c.window, c.monitors, kRoot), c.counts) << c.what;
    }
}

TEST(FullscreenRules, TheNearestMonitor) {
    struct Case {
        const char* what;
        ScreenRect window;
        ScreenRect monitor;
    };
    // {1000,200,1000,100} overlaps the first monitor by 280 × 100 and the second by 720 × 100, so
    // the second wins. {1180,100,200,100} overlaps each by 100 × 100, and the tie goes to the
    // first in the list.
    const Case cases[] = {
        {"the one holding it", {10, 10, 100, 100}, kTwoMonitors[0]},
        {"the one with the largest share", {1000, 200, 1000, 100}, kTwoMonitors[1]},
        {"off every monitor: the closest one", {4000, 300, 100, 100}, kTwoMonitors[1]},
        {"above both: the closest one", {100, -500, 100, 100}, kTwoMonitors[0]},
        {"equal shares: the first", {1180, 100, 200, 100}, kTwoMonitors[0]},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearest_monitor(c.window, kTwoMonitors, kRoot), c.monitor) << c.what;
    // With no monitors the root rectangle is returned, wherever the window is.
    EXPECT_EQ(nearest_monitor({5, 5, 10, 10}, {}, kRoot), kRoot) << "no monitors";
}

}  // namespace
}  // namespace wempo
