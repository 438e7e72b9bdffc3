#pragma once
// KWin's window list (org_kde_plasma_window_management) on the pause tests'
// Wayland connection: which window is active, and which are full screen,
// native Wayland windows and XWayland's alike. KWin 5.27 offers the list only
// to a program whose desktop entry, found by the absolute path of the
// program's executable in its Exec, names the interface in
// X-KDE-Wayland-Interfaces; to any other it does not exist. Used by the
// session's thread alone, which feeds it the registry's globals and
// dispatches its events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/window_states.h"

struct wl_registry;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace wempo::platform {

class PlasmaWindowList {
public:
    // `changed` runs after every change of what the list tells.
    explicit PlasmaWindowList(std::function<void()> changed) : changed_(std::move(changed)) {}
    PlasmaWindowList(const PlasmaWindowList&) = delete;
    PlasmaWindowList& operator=(const PlasmaWindowList&) = delete;
    ~PlasmaWindowList() { drop(); }

    // Binds the list when `interface` names it and none is bound yet; true
    // when this global was the list.
    bool offer(wl_registry* registry, std::uint32_t name, std::string_view interface, std::uint32_t version);
    bool bound() const { return manager_ != nullptr; }
    // The active window is full screen (and not minimised).
    bool fullscreen_in_front() const { return states_.fullscreen_in_front(); }
    // Lets every object go on this side only, as when the connection is
    // gone, with all the compositor held for it.
    void drop();

    struct Window {
        PlasmaWindowList* list = nullptr;
        org_kde_plasma_window* proxy = nullptr;
        std::uint64_t key = 0;
    };

private:
    void watch(org_kde_plasma_window* proxy);
    void state(const Window& window, std::uint32_t flags);
    void unmapped(Window* window);

    static void on_window(void* data, org_kde_plasma_window_management*, std::uint32_t id);
    static void on_window_with_uuid(void* data, org_kde_plasma_window_management*, std::uint32_t id,
                                    const char* uuid);
    static void on_state(void* data, org_kde_plasma_window*, std::uint32_t flags);
    static void on_unmapped(void* data, org_kde_plasma_window*);

    std::function<void()> changed_;
    org_kde_plasma_window_management* manager_ = nullptr;
    std::uint32_t version_ = 0;
    std::vector<std::unique_ptr<Window>> windows_;
    std::uint64_t next_key_ = 1;
    WindowStates states_;
};

}  // namespace wempo::platform
