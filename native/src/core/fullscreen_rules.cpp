/*
 * Decides whether the active window counts as fullscreen: one flagged fullscreen does, and an
 * undecorated one that is not maximized does when its drawn part, less declared shadows, covers
 * the whole monitor it overlaps most. Desktops and docks never count.
 */
#include "core/fullscreen_rules.h"

#include <algorithm>

namespace wempo {

namespace {

// Missing frame extents count as no frame; missing or short Motif hints count as decorated.
bool is_undecorated(const ActiveWindowFacts& w) {
    // No frame drawn around it by the window manager...
    if (w.frame_extents &&
        std::any_of(w.frame_extents->begin(), w.frame_extents->end(), [](std::uint32_t v) { return v != 0; }))
        return false;
    // ...because the window asked for none (flag bit 2 says the decorations field is set).
    constexpr std::uint32_t kDecorationsFlag = 1u << 1;
    const CardinalList& hints = w.motif_hints;
    return hints && hints->size() >= 3 && ((*hints)[0] & kDecorationsFlag) != 0 && (*hints)[2] == 0;
}

// Length two spans share, 0 when apart: 0..100 and 50..200 give 50.
long overlap(long a0, long a1, long b0, long b1) { return std::max(0l, std::min(a1, b1) - std::max(a0, b0)); }

// Gap between two spans, 0 when they touch or overlap: 0..100 and 150..200 give 50.
long distance(long a0, long a1, long b0, long b1) {
    if (a1 <= b0) return b0 - a1;
    if (b1 <= a0) return a0 - b1;
    return 0;
}

// The part of the window the program draws on, without the shadow margins it declares.
ScreenRect without_drawn_shadows(const CardinalList& extents, ScreenRect r) {
    if (!extents || extents->size() < 4) return r;
    const auto margin = [](std::uint32_t v) {
        // Extents run left, right, top, bottom; each margin is capped at 1048576 pixels.
        return static_cast<long>(std::min<std::uint32_t>(v, 1u << 20));
    };
    r.x += margin((*extents)[0]);
    r.y += margin((*extents)[2]);
    r.width = std::max(0l, r.width - margin((*extents)[0]) - margin((*extents)[1]));
    r.height = std::max(0l, r.height - margin((*extents)[2]) - margin((*extents)[3]));
    return r;
}

// Edges may coincide: a window exactly the monitor's size covers it.
bool covers(const ScreenRect& w, const ScreenRect& m) {
    return w.x <= m.x && w.y <= m.y && w.x + w.width >= m.x + m.width && w.y + w.height >= m.y + m.height;
}

}  // namespace

ScreenRect nearest_monitor(const ScreenRect& w, const std::vector<ScreenRect>& monitors,
                           const ScreenRect& root) {
    ScreenRect best = root;
    long best_area = -1;
    long best_distance = 0;
    for (const ScreenRect& m : monitors) {
        const long area = overlap(w.x, w.x + w.width, m.x, m.x + m.width) *
                          overlap(w.y, w.y + w.height, m.y, m.y + m.height);
        const long dx = distance(w.x, w.x + w.width, m.x, m.x + m.width);
        const long dy = distance(w.y, w.y + w.height, m.y, m.y + m.height);
        const long d = dx * dx + dy * dy;
        // The first monitor always beats the start value -1; a larger overlap wins, an equal one
        // keeps the earlier, and with no overlap the smallest squared gap wins.
        if (area > best_area || (area == 0 && best_area == 0 && d < best_distance)) {
            best = m;
            best_area = area;
            best_distance = d;
        }
    }
    return best;
}

bool needs_area(const ActiveWindowFacts& w) {
    return !w.desktop_or_dock && !w.fullscreen && !w.maximized && is_undecorated(w);
}

bool counts_as_fullscreen(const ActiveWindowFacts& w, const std::vector<ScreenRect>& monitors,
                          const ScreenRect& root) {
    if (w.desktop_or_dock) return false;
    if (w.fullscreen) return true;
    if (!needs_area(w) || !w.area) return false;
    const ScreenRect drawn = without_drawn_shadows(w.drawn_shadows, *w.area);
    return covers(drawn, nearest_monitor(drawn, monitors, root));
}

}  // namespace wempo
