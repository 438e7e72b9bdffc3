/*
 * Turns X events into one of three steps for the full-screen check, going by which windows are
 * watched now. watch() stores the active window and the frames around it, and returns the windows
 * to select events on and the windows to drop. The event methods then compare each event's window
 * with that stored set. active_gone_ is set when the active window is destroyed, and it holds
 * until watch() gets a different window or the root's active-window property changes. After
 * FindActiveAgain, the X code feeds watch() again so that the stored set stays current.
 */
#include "core/fullscreen_watch.h"

#include <algorithm>
#include <utility>

namespace wempo {

FullscreenWatch::FullscreenWatch(std::uint32_t root, std::uint32_t active_window_atom,
                                 std::vector<std::uint32_t> read_atoms)
    : root_(root), active_window_atom_(active_window_atom), read_atoms_(std::move(read_atoms)) {}

FullscreenWatch::Changes FullscreenWatch::watch(std::uint32_t active,
                                                const std::vector<std::uint32_t>& frames) {
    // The old set is kept so that windows dropping out of it can be deselected below.
    std::vector<std::uint32_t> before = frames_;
    if (active_ != 0) before.push_back(active_);
    // The root counts as no active window: watch(root, {F}) leaves active_ at 0 and frames_ empty,
    // so nothing is selected.
    if (active == root_) active = 0;
    // The destroyed mark only clears for a different id; watching the same id again keeps it.
    if (active != active_) active_gone_ = false;
    active_ = active;
    frames_.clear();
    // Frames are kept only while some window is active, and zero, the root, the active window and
    // repeats are skipped, so each id appears at most once.
    if (active_ != 0)
        for (std::uint32_t f : frames)
            if (f != 0 && f != root_ && f != active_ && !is_frame(f)) frames_.push_back(f);

    Changes changes;
    if (active_ != 0) changes.select.push_back({active_, true});
    for (std::uint32_t f : frames_) changes.select.push_back({f, false});
    // Example: before = {F, A}, then watch(B, {F}): F is still a frame and stays, A is deselected,
    // and B is selected with active set; a window that changes role is selected again rather than
    // deselected.
    for (std::uint32_t w : before) {
        const bool kept = w == active_ || is_frame(w);
        const bool listed =
            std::find(changes.deselect.begin(), changes.deselect.end(), w) != changes.deselect.end();
        if (!kept && !listed) changes.deselect.push_back(w);
    }
    return changes;
}

bool FullscreenWatch::is_frame(std::uint32_t window) const {
    return std::find(frames_.begin(), frames_.end(), window) != frames_.end();
}

FullscreenWatch::Step FullscreenWatch::property_changed(std::uint32_t window, std::uint32_t atom) {
    if (window == root_) {
        if (atom != active_window_atom_) return Step::Nothing;
        // Named anew, perhaps as a new window under the old one's id.
        active_gone_ = false;
        return Step::FindActiveAgain;
    }
    // Other windows' property changes, and any while none is active, need nothing; only the atoms
    // the rules read cause a new read.
    if (window == 0 || window != active_) return Step::Nothing;
    const bool read = std::find(read_atoms_.begin(), read_atoms_.end(), atom) != read_atoms_.end();
    return read ? Step::ReadAgain : Step::Nothing;
}

FullscreenWatch::Step FullscreenWatch::configured(std::uint32_t window) const {
    // A move or resize of the active window or of any frame around it can change its area on
    // screen, so its facts are read again.
    return window != 0 && (window == active_ || is_frame(window)) ? Step::ReadAgain : Step::Nothing;
}

FullscreenWatch::Step FullscreenWatch::reparented(std::uint32_t window) const {
    // Being reparented changes the chain of frames, so the active window and its frames must be
    // found and passed to watch() anew.
    return window != 0 && (window == active_ || is_frame(window)) ? Step::FindActiveAgain : Step::Nothing;
}

FullscreenWatch::Step FullscreenWatch::destroyed(std::uint32_t window) {
    if (window == 0) return Step::Nothing;
    // Its facts are read again with active_gone() true, so the X code knows that there is nothing
    // left to read.
    if (window == active_) {
        active_gone_ = true;
        return Step::ReadAgain;
    }
    // A destroyed frame leaves the stored chain out of date.
    return is_frame(window) ? Step::FindActiveAgain : Step::Nothing;
}

}  // namespace wempo
