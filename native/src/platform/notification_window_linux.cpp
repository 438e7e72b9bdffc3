// The reminder card on X11 is a window the window manager leaves alone
// (override-redirect, asked for through Qt). Window managers put no window
// they manage above an active full-screen one in every desktop: openbox has
// no layer above its full-screen layer, and KWin's notification layer lies
// beneath it. But each of them keeps its own windows beneath the unmanaged
// ones, as menus need, and never focuses, iconifies, places or lists an
// unmanaged window in a task bar, pager or window switcher.
//
// Being unmanaged, the card is raised by the program itself when it is shown,
// to the top of the stacking order, as notification daemons raise theirs: an
// X window keeps its place in that order while it is hidden, and windows made
// since lie above it. Window managers keep their own windows beneath the
// window they stack them under, so the card stays above full-screen programs
// that come or take the focus while it shows. Screen lockers on X11 raise
// themselves again over a window that comes above them.
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace wempo::platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

std::string x_error_text(const char* what, const xcb_generic_error_t& error) {
    return std::string(what) + ": X error " + std::to_string(error.error_code);
}

enum Atom : std::size_t { WindowType, TypeNotification, NetWmName, Utf8String, AtomCount };
constexpr const char* kAtomNames[AtomCount] = {
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_NAME",
    "UTF8_STRING",
};

std::string intern_atoms(xcb_connection_t* connection, std::array<xcb_atom_t, AtomCount>& atoms) {
    xcb_intern_atom_cookie_t cookies[AtomCount];
    for (std::size_t i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])),
                                     kAtomNames[i]);
    std::string failed;
    for (std::size_t i = 0; i < AtomCount; ++i) {
        // Every reply is taken, so none is left waiting on the connection.
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        if (reply)
            atoms[i] = reply->atom;
        else if (failed.empty())
            failed = std::string("cannot name the X atom ") + kAtomNames[i];
    }
    return failed;
}

// Takes the answers of checked requests; the first error's text, or empty.
std::string first_error(xcb_connection_t* connection, const std::vector<xcb_void_cookie_t>& changes,
                        const char* what) {
    std::string failed;
    for (const xcb_void_cookie_t& change : changes) {
        if (xcb_generic_error_t* e = xcb_request_check(connection, change)) {
            if (failed.empty()) failed = x_error_text(what, *e);
            std::free(e);
        }
    }
    return failed;
}

}  // namespace

std::string make_notification_window(xcb_connection_t* connection, std::uint32_t window) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return "no connection to the X server";
    std::array<xcb_atom_t, AtomCount> atoms{};
    if (std::string failed = intern_atoms(connection, atoms); !failed.empty()) return failed;

    // Compositors draw a notification as one (its shadow, its fade).
    const std::uint32_t type = atoms[TypeNotification];
    std::vector<xcb_void_cookie_t> changes;
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window,
                                                  atoms[WindowType], XCB_ATOM_ATOM, 32, 1, &type));
    // The card has no title: Qt names an untitled window after the program.
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, atoms[NetWmName],
                                                  atoms[Utf8String], 8, 0, nullptr));
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                                                  XCB_ATOM_STRING, 8, 0, nullptr));
    return first_error(connection, changes, "cannot set the window's manners");
}

std::string raise_notification_window(xcb_connection_t* connection, std::uint32_t window) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return "no connection to the X server";
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    return first_error(
        connection, {xcb_configure_window_checked(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above)},
        "cannot raise the window");
}

}  // namespace wempo::platform
