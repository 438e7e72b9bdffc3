/*
 * Follows KWin's window list on a Wayland connection so the code can tell whether the active
 * window is full screen. offer() binds the management global when the registry shows it; each
 * window it then announces becomes a heap-held Window with its own key, and that window's listener
 * passes state flags into states_ and removes it on unmapped. Every state change or removal then
 * calls changed_. Events other than window announcements, state and unmapped are received and
 * ignored. drop() lets all proxies go on the client side and clears the states, after which
 * offer() can bind again.
 */
#include <wayland-client.h>

#include <algorithm>

#include "platform/plasma_window_list.h"
#include "wayland/plasma-window-management-client-protocol.h"

namespace wempo::platform {

namespace {

// The version whose events this file has handlers for: a later one would send
// events the listeners below do not know. From version 4 a window can be let go.
constexpr std::uint32_t kKnownVersion = 16;
// Below this version a window cannot be let go, so an older list is not bound.
constexpr std::uint32_t kLeastVersion = ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION;
// From this version the list announces each window with a text id, by which
// it is asked for.
constexpr std::uint32_t kUuidVersion = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_WINDOW_WITH_UUID_SINCE_VERSION;

// Flags from the protocol go straight into plasma_window_state, so these constants must agree.
static_assert(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE == kPlasmaStateActive);
static_assert(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED == kPlasmaStateMinimized);
static_assert(ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_FULLSCREEN == kPlasmaStateFullscreen);

// Handlers that ignore their events, filling every listener slot the bound version may send.
void ignore_desktop_shown(void*, org_kde_plasma_window_management*, std::uint32_t) {}
void ignore_stacking(void*, org_kde_plasma_window_management*, wl_array*) {}
void ignore_stacking_uuids(void*, org_kde_plasma_window_management*, const char*) {}

void ignore_text(void*, org_kde_plasma_window*, const char*) {}
void ignore_number(void*, org_kde_plasma_window*, std::int32_t) {}
void ignore_event(void*, org_kde_plasma_window*) {}
void ignore_parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void ignore_geometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t,
                     std::uint32_t) {}
void ignore_pid(void*, org_kde_plasma_window*, std::uint32_t) {}
void ignore_menu(void*, org_kde_plasma_window*, const char*, const char*) {}

}  // namespace

bool PlasmaWindowList::offer(wl_registry* registry, std::uint32_t name, std::string_view interface,
                             std::uint32_t version) {
    if (interface != org_kde_plasma_window_management_interface.name) return false;
    // Still true when the global is not bound (a list is already bound, or its version is too
    // old), so the caller knows this global was the list.
    if (manager_ != nullptr || version < kLeastVersion) return true;
    // For example, an offer of version 18 binds 16, and an offer of 15 binds 15.
    version_ = std::min(version, kKnownVersion);
    manager_ = static_cast<org_kde_plasma_window_management*>(
        wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface, version_));
    // The slots follow the protocol's event order; the second is window and the fifth
    // window_with_uuid.
    static constexpr org_kde_plasma_window_management_listener kListener{
        &ignore_desktop_shown, &on_window, &ignore_stacking, &ignore_stacking_uuids, &on_window_with_uuid};
    org_kde_plasma_window_management_add_listener(manager_, &kListener, this);
    return true;
}

void PlasmaWindowList::drop() {
    // Only the client-side proxies are let go, with no destroy request sent to the compositor.
    for (auto& window : windows_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(window->proxy));
    windows_.clear();
    if (manager_ != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    manager_ = nullptr;
    states_.clear();
}

void PlasmaWindowList::watch(org_kde_plasma_window* proxy) {
    // Seventeen slots in event order: the third is state and the sixth unmapped.
    static constexpr org_kde_plasma_window_listener kListener{
        &ignore_text,  &ignore_text,   &on_state,        &ignore_number, &ignore_text, &on_unmapped,
        &ignore_event, &ignore_parent, &ignore_geometry, &ignore_event,  &ignore_pid,  &ignore_text,
        &ignore_text,  &ignore_menu,   &ignore_text,     &ignore_text,   &ignore_text};
    auto window = std::make_unique<Window>();
    window->list = this;
    window->proxy = proxy;
    // Keys start at 1 and are never reused, so a new window cannot take a removed window's entry
    // in states_.
    window->key = next_key_++;
    // The listener's data is the Window itself, whose heap address stays fixed while windows_
    // grows.
    org_kde_plasma_window_add_listener(proxy, &kListener, window.get());
    windows_.push_back(std::move(window));
}

void PlasmaWindowList::state(const Window& window, std::uint32_t flags) {
    states_.set(window.key, plasma_window_state(flags));
    changed_();
}

void PlasmaWindowList::unmapped(Window* window) {
    // The compositor is told first; erase_if then frees the Window, so `window` must not be used
    // after it.
    org_kde_plasma_window_destroy(window->proxy);
    states_.remove(window->key);
    std::erase_if(windows_, [window](const auto& w) { return w.get() == window; });
    changed_();
}

void PlasmaWindowList::on_window(void* data, org_kde_plasma_window_management* manager, std::uint32_t id) {
    auto* self = static_cast<PlasmaWindowList*>(data);
    // From kUuidVersion on, a window is asked for by its text id in on_window_with_uuid instead,
    // so it is watched only once.
    if (self->version_ < kUuidVersion) self->watch(org_kde_plasma_window_management_get_window(manager, id));
}

void PlasmaWindowList::on_window_with_uuid(void* data, org_kde_plasma_window_management* manager,
                                           std::uint32_t, const char* uuid) {
    static_cast<PlasmaWindowList*>(data)->watch(
        org_kde_plasma_window_management_get_window_by_uuid(manager, uuid));
}

// Routes the event to the list that owns this Window.
void PlasmaWindowList::on_state(void* data, org_kde_plasma_window*, std::uint32_t flags) {
    auto* window = static_cast<Window*>(data);
    window->list->state(*window, flags);
}

void PlasmaWindowList::on_unmapped(void* data, org_kde_plasma_window*) {
    auto* window = static_cast<Window*>(data);
    window->list->unmapped(window);
}

}  // namespace wempo::platform
