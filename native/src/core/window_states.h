#pragma once
// The windows a compositor's window list tells of, each under a key of the
// list's own, and the one thing the full-screen pause asks of them: whether
// the active window is full screen. A minimised window is not in front, even
// while the list still calls it active. The Wayland code feeds this the
// list's events; this holds no lock and calls nothing.
#include <cstdint>
#include <map>

namespace wempo {

struct WindowState {
    bool active = false;
    bool fullscreen = false;
    bool minimized = false;
};

// KWin's window state flags, as its org_kde_plasma_window_management numbers
// them (the others do not matter here).
inline constexpr std::uint32_t kPlasmaStateActive = 1u << 0;
inline constexpr std::uint32_t kPlasmaStateMinimized = 1u << 1;
inline constexpr std::uint32_t kPlasmaStateFullscreen = 1u << 3;

WindowState plasma_window_state(std::uint32_t flags);

class WindowStates {
public:
    void set(std::uint64_t key, WindowState state) { windows_[key] = state; }
    void remove(std::uint64_t key) { windows_.erase(key); }
    void clear() { windows_.clear(); }
    bool fullscreen_in_front() const;

private:
    std::map<std::uint64_t, WindowState> windows_;
};

}  // namespace wempo
