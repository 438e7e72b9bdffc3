// Makes the reminder card a notification for the window manager. A utility
// window in the program's window group is what KWin hides whenever another
// program has the focus ("hide utility windows of inactive applications"):
// the card would be mapped and at once made iconic. Notifications stay on
// screen whatever has the focus, and window managers give them no task-bar
// button, no pager entry and no place in window switching; the state hints
// (EWMH _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER) say the same to those
// that treat a notification as a normal window.
//
// The X11 window manager of wlroots compositors (sway, labwc, river, wayfire)
// is another matter: every window it manages gets a task-bar entry and the
// focus, and it places floating windows itself. There the card is left
// unmanaged (override-redirect): drawn where it asks, above other windows,
// never focused (a notification does not want the focus) and in no task bar.
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

enum Atom : std::size_t {
    WmState,
    SkipTaskbar,
    SkipPager,
    WindowType,
    TypeNotification,
    TypeUtility,
    NetWmName,
    Utf8String,
    ClientLeader,
    SupportingWmCheck,
    AtomCount
};
constexpr const char* kAtomNames[AtomCount] = {
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "WM_CLIENT_LEADER",
    "_NET_SUPPORTING_WM_CHECK",
};

// ICCCM WM_HINTS: nine 32-bit fields; the group leader is the last, present
// when the WindowGroupHint flag is set.
constexpr std::uint32_t kWindowGroupHint = 1u << 6;
constexpr std::size_t kWmHintsFields = 9;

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

// Reads a property of 32-bit values; `error` is set when the server refused.
std::vector<std::uint32_t> read_values(xcb_connection_t* connection, std::uint32_t window,
                                       xcb_atom_t property, xcb_atom_t type, std::string& error) {
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), &e));
    if (e != nullptr) {
        error = x_error_text("cannot read a property of the window", *e);
        std::free(e);
        return {};
    }
    std::vector<std::uint32_t> values;
    if (reply && reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        values.assign(data, data + reply->value_len);
    }
    return values;
}

// The window manager's name, as it names its check window; empty when no
// window manager says.
std::string window_manager_name(xcb_connection_t* connection) {
    std::array<xcb_atom_t, AtomCount> atoms{};
    const bool named = intern_atoms(connection, atoms).empty();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!named || screens.rem == 0) return {};
    std::string error;
    const std::vector<std::uint32_t> check =
        read_values(connection, screens.data->root, atoms[SupportingWmCheck], XCB_ATOM_WINDOW, error);
    if (check.size() != 1) return {};
    // A check window left behind by a window manager that is gone fails here.
    Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, check[0], atoms[NetWmName], atoms[Utf8String], 0, 256),
        nullptr));
    if (!name || name->format != 8) return {};
    const char* text = static_cast<const char*>(xcb_get_property_value(name.get()));
    return std::string(text, text + xcb_get_property_value_length(name.get()));
}

}  // namespace

bool notifications_unmanaged(xcb_connection_t* connection) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) return false;
    return window_manager_name(connection) == "wlroots wm";
}

std::string make_notification_window(xcb_connection_t* connection, std::uint32_t window) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return "no connection to the X server";
    std::array<xcb_atom_t, AtomCount> atoms{};
    if (std::string failed = intern_atoms(connection, atoms); !failed.empty()) return failed;

    // The state hints go on top of what the window holds already: Qt adds its
    // own (above other windows) when it maps the window, and keeps ours.
    std::string error;
    std::vector<std::uint32_t> state = read_values(connection, window, atoms[WmState], XCB_ATOM_ATOM, error);
    if (!error.empty()) return error;
    for (xcb_atom_t hint : {atoms[SkipTaskbar], atoms[SkipPager]})
        if (std::find(state.begin(), state.end(), hint) == state.end()) state.push_back(hint);

    // A notification, or a utility window where the window manager does not
    // know notifications.
    const std::uint32_t types[] = {atoms[TypeNotification], atoms[TypeUtility]};

    // Out of the program's window group: neither a group leader in its hints
    // nor a client leader that window managers group by when it has none.
    std::vector<std::uint32_t> hints =
        read_values(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, error);
    if (!error.empty()) return error;
    if (hints.size() >= kWmHintsFields) {
        hints[0] &= ~kWindowGroupHint;
        hints[8] = 0;
    }

    std::vector<xcb_void_cookie_t> changes;
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, atoms[WmState],
                                                  XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(state.size()),
                                                  state.data()));
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window,
                                                  atoms[WindowType], XCB_ATOM_ATOM, 32,
                                                  static_cast<std::uint32_t>(std::size(types)), types));
    if (hints.size() >= kWmHintsFields)
        changes.push_back(xcb_change_property_checked(
            connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
            static_cast<std::uint32_t>(hints.size()), hints.data()));
    changes.push_back(xcb_delete_property_checked(connection, window, atoms[ClientLeader]));
    // The card has no title: Qt names an untitled window after the program,
    // and window managers then number the program's other windows.
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, atoms[NetWmName],
                                                  atoms[Utf8String], 8, 0, nullptr));
    changes.push_back(xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                                                  XCB_ATOM_STRING, 8, 0, nullptr));
    // Checked, so the server has it all before the window is mapped.
    std::string failed;
    for (const xcb_void_cookie_t& change : changes) {
        if (xcb_generic_error_t* e = xcb_request_check(connection, change)) {
            if (failed.empty()) failed = x_error_text("cannot set the window's manners", *e);
            std::free(e);
        }
    }
    return failed;
}

}  // namespace wempo::platform
