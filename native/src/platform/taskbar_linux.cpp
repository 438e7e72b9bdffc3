// Keeps a window out of the task bar and the pager through the window
// manager's state hints (EWMH _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER),
// which no Qt window flag sets. Window managers also leave such windows out of
// window switching (Alt+Tab).
#include <xcb/xcb.h>

#include <algorithm>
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

}  // namespace

std::string keep_out_of_taskbar(xcb_connection_t* connection, std::uint32_t window) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return "no connection to the X server";
    const char* const names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[std::size(names)] = {};
    std::string failed;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Every reply is taken, so none is left waiting on the connection.
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        if (reply)
            atoms[i] = reply->atom;
        else if (failed.empty())
            failed = std::string("cannot name the X atom ") + names[i];
    }
    if (!failed.empty()) return failed;

    // The hints go on top of what the window holds already: Qt adds its own
    // (above other windows) when it maps the window, and keeps ours.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> held(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms[0], XCB_ATOM_ATOM, 0, 1024), &error));
    if (error != nullptr) {
        const std::string text = x_error_text("cannot read the window's state", *error);
        std::free(error);
        return text;
    }
    std::vector<xcb_atom_t> state;
    if (held && held->type == XCB_ATOM_ATOM && held->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(held.get()));
        state.assign(values, values + held->value_len);
    }
    for (xcb_atom_t hint : {atoms[1], atoms[2]})
        if (std::find(state.begin(), state.end(), hint) == state.end()) state.push_back(hint);

    // Checked, so the server has it before the window is mapped.
    const xcb_void_cookie_t change =
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, atoms[0], XCB_ATOM_ATOM, 32,
                                    static_cast<std::uint32_t>(state.size()), state.data());
    if (xcb_generic_error_t* e = xcb_request_check(connection, change)) {
        const std::string text = x_error_text("cannot set the window's state", *e);
        std::free(e);
        return text;
    }
    return {};
}

}  // namespace wempo::platform
