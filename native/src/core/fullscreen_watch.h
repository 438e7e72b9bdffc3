#pragma once
// Which X events can change whether the active window counts as full screen
// (core/fullscreen_rules.h), so that the answer is worked out again only then.
// Watched are the root window (which window is active), the active window
// (the properties the rules read, its moves and sizes, the window manager
// putting it into a frame) and the windows between it and the root (the
// window manager's frame, which moves it); besides, RandR's screen changes.
// Everything else that happens on the desktop is none of its business.
//
// The X code selects the events this names and feeds it what arrives; this
// holds no lock and calls nothing.
#include <cstdint>
#include <vector>

namespace wempo {

class FullscreenWatch {
public:
    enum class Step {
        Nothing,
        ReadAgain,       // the active window's facts may have changed
        FindActiveAgain  // which window is active, or what holds it, may have changed
    };

    // The atoms of the root's active-window property and of the active
    // window's properties that the rules read.
    FullscreenWatch(std::uint32_t root, std::uint32_t active_window_atom,
                    std::vector<std::uint32_t> read_atoms);

    struct Window {
        std::uint32_t id = 0;
        bool active = false;  // its properties as well as its structure
        bool operator==(const Window&) const = default;
    };
    struct Changes {
        std::vector<Window> select;           // events to ask for, with what each is
        std::vector<std::uint32_t> deselect;  // windows no longer watched
        bool operator==(const Changes&) const = default;
    };
    // The active window now (0 or the root: none) and the windows around it,
    // innermost first, up to but without the root.
    // A new connection starts with a new watch: it has selected nothing.
    Changes watch(std::uint32_t active, const std::vector<std::uint32_t>& frames);
    std::uint32_t active() const { return active_; }
    // The active window was destroyed: there is nothing to read of it (and an
    // error in answer to a read of it tells nothing), until the root names
    // an active window again.
    bool active_gone() const { return active_gone_; }

    Step property_changed(std::uint32_t window, std::uint32_t atom);
    Step configured(std::uint32_t window) const;
    Step reparented(std::uint32_t window) const;
    Step destroyed(std::uint32_t window);

private:
    bool is_frame(std::uint32_t window) const;

    std::uint32_t root_;
    std::uint32_t active_window_atom_;
    std::vector<std::uint32_t> read_atoms_;
    std::uint32_t active_ = 0;
    bool active_gone_ = false;
    std::vector<std::uint32_t> frames_;
};

}  // namespace wempo
