// Full-screen test on Linux. On a Wayland session the compositor is asked
// first, where it tells which window is in front (wlroots compositors), then
// the session bus, whether a program keeps the desktop from going idle (how
// video players and presentation programs say they are showing something,
// on GNOME and KDE); X11 programs on XWayland are seen as on an X11 session.
//
// The X11 test reads the window manager's EWMH hints: the active
// window counts when the window manager says it is full screen, or when it has
// no frame, is not maximised and covers its whole monitor. A title bar never
// counts, the window manager's or one the program draws itself: such programs
// (browsers, GNOME programs) ask for no frame and, maximised on a monitor
// without a panel, cover it like a full-screen window would. Their drawn
// shadows (_GTK_FRAME_EXTENTS) are not part of what they cover. Desktop and
// dock windows never count. Whatever cannot be read means "not full screen".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/error_line.h"
#include "platform/inhibit_session_bus.h"
#include "platform/platform.h"
#include "platform/wayland_session.h"

namespace wempo::platform {

namespace {

// X errors (a window that vanished between two requests) must not reach
// Xlib's default handler, which ends the process. Errors on our own connection
// are swallowed; any other connection keeps the handler it had.
std::atomic<Display*> own_display{nullptr};
XErrorHandler previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
    if (display == own_display.load()) {
        char text[128] = "";
        XGetErrorText(display, event->error_code, text, sizeof text);
        report_once("full screen: X error " + std::to_string(event->error_code),
                    "full-screen test: dropped an X error: " + std::string(text) + " (request " +
                        std::to_string(event->request_code) + "); such a window counts as not full screen");
        return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { previous_handler = XSetErrorHandler(on_x_error); });
}

struct Rect {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};

// A 32-bit-format property as a list of longs (Xlib's form); none when absent.
std::optional<std::vector<unsigned long>> read_property(Display* display, Window window, Atom property,
                                                        Atom type) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 64, False, type, &actual_type,
                                          &actual_format, &count, &remaining, &data);
    std::optional<std::vector<unsigned long>> result;
    if (status == Success && data != nullptr && actual_type != None && actual_format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        result.emplace(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return result;
}

bool holds(const std::optional<std::vector<unsigned long>>& list, Atom atom) {
    return list && std::find(list->begin(), list->end(), atom) != list->end();
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

bool is_undecorated(Display* display, Window window) {
    // No frame drawn around it by the window manager...
    auto extents = read_property(display, window, atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL);
    if (extents && std::any_of(extents->begin(), extents->end(), [](unsigned long v) { return v != 0; }))
        return false;
    // ...because the window asked for none (Motif hints: flags, functions,
    // decorations, ...; flag bit 2 says the decorations field is set).
    const Atom motif = atom(display, "_MOTIF_WM_HINTS");
    auto hints = read_property(display, window, motif, motif);
    constexpr unsigned long kDecorationsFlag = 1ul << 1;
    return hints && hints->size() >= 3 && ((*hints)[0] & kDecorationsFlag) != 0 && (*hints)[2] == 0;
}

std::optional<Rect> window_rect(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    int root_x = 0;
    int root_y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &root_x, &root_y, &child))
        return std::nullopt;
    return Rect{root_x, root_y, attributes.width, attributes.height};
}

long overlap(long a0, long a1, long b0, long b1) { return std::max(0l, std::min(a1, b1) - std::max(a0, b0)); }

long distance(long a0, long a1, long b0, long b1) {
    if (a1 <= b0) return b0 - a1;
    if (b1 <= a0) return a0 - b1;
    return 0;
}

// The monitor with the largest share of the window, else the closest one;
// the whole root window when RandR knows no monitor.
Rect nearest_monitor(Display* display, const Rect& w) {
    const int screen = DefaultScreen(display);
    Rect best{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) return best;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr) return best;
    long best_area = -1;
    long best_distance = 0;
    for (int i = 0; i < count; ++i) {
        const Rect m{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        const long area = overlap(w.x, w.x + w.width, m.x, m.x + m.width) *
                          overlap(w.y, w.y + w.height, m.y, m.y + m.height);
        const long dx = distance(w.x, w.x + w.width, m.x, m.x + m.width);
        const long dy = distance(w.y, w.y + w.height, m.y, m.y + m.height);
        const long d = dx * dx + dy * dy;
        if (area > best_area || (area == 0 && best_area == 0 && d < best_distance)) {
            best = m;
            best_area = area;
            best_distance = d;
        }
    }
    XRRFreeMonitors(monitors);
    return best;
}

// The part of the window the program draws on, without the shadow margins
// it declares (left, right, top, bottom).
Rect without_drawn_shadows(Display* display, Window window, Rect r) {
    auto extents = read_property(display, window, atom(display, "_GTK_FRAME_EXTENTS"), XA_CARDINAL);
    if (!extents || extents->size() < 4) return r;
    const auto margin = [](unsigned long v) { return static_cast<long>(std::min(v, 1ul << 20)); };
    r.x += margin((*extents)[0]);
    r.y += margin((*extents)[2]);
    r.width = std::max(0l, r.width - margin((*extents)[0]) - margin((*extents)[1]));
    r.height = std::max(0l, r.height - margin((*extents)[2]) - margin((*extents)[3]));
    return r;
}

bool covers(const Rect& w, const Rect& m) {
    return w.x <= m.x && w.y <= m.y && w.x + w.width >= m.x + m.width && w.y + w.height >= m.y + m.height;
}

bool active_window_is_fullscreen(Display* display) {
    const Window root = DefaultRootWindow(display);
    auto active = read_property(display, root, atom(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
    if (!active || active->empty() || (*active)[0] == None || (*active)[0] == root) return false;
    const Window window = static_cast<Window>((*active)[0]);

    auto types = read_property(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM);
    if (holds(types, atom(display, "_NET_WM_WINDOW_TYPE_DESKTOP")) ||
        holds(types, atom(display, "_NET_WM_WINDOW_TYPE_DOCK")))
        return false;

    auto states = read_property(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM);
    if (holds(states, atom(display, "_NET_WM_STATE_FULLSCREEN"))) return true;
    if (holds(states, atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")) ||
        holds(states, atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")))
        return false;

    if (!is_undecorated(display, window)) return false;
    auto rect = window_rect(display, window);
    if (!rect) return false;
    const Rect drawn = without_drawn_shadows(display, window, *rect);
    return covers(drawn, nearest_monitor(display, drawn));
}

// The compositor, then the session bus; none when neither can tell, and then
// why each could not is told once.
std::optional<bool> wayland_fullscreen_or_busy() {
    std::vector<NoAnswer> why(1);
    const std::optional<bool> compositor = compositor_fullscreen_in_front(why.front());
    if (compositor && *compositor) return true;
    const std::optional<bool> inhibited = session_bus_idle_inhibited(why);
    if (inhibited) return *inhibited;
    if (compositor) return false;
    report_no_answers(why, "full screen: ", "full-screen test: nothing known from ",
                      "; it counts as not full screen");
    return std::nullopt;
}

bool x11_fullscreen() {
    install_error_handler();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        report_once("full screen: no X display",
                    "full-screen test: cannot open the X display; nothing counts as full screen");
        return false;
    }
    own_display.store(display);
    const bool result = active_window_is_fullscreen(display);
    // Flush so that every error of this call is delivered while it is still ours.
    XSync(display, False);
    own_display.store(nullptr);
    XCloseDisplay(display);
    return result;
}

}  // namespace

bool is_fullscreen_or_busy() {
    if (in_wayland_session() && wayland_fullscreen_or_busy().value_or(false)) return true;
    return x11_fullscreen();
}

}  // namespace wempo::platform
