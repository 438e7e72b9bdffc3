#include "app/display_loss.h"

#ifndef _WIN32
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>
#endif

namespace wempo {
namespace {

#ifndef _WIN32
// Qt's own connection: it lives until the process ends (the application
// object is never destroyed), and asking it for an error is safe on any thread.
std::atomic<xcb_connection_t*> x_connection{nullptr};
#endif

}  // namespace

void watch_display_connection() {
#ifndef _WIN32
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        x_connection.store(x11->connection());
#endif
}

void end_if_display_gone() {
#ifndef _WIN32
    xcb_connection_t* connection = x_connection.load();
    if (connection == nullptr) return;
    const int error = xcb_connection_has_error(connection);
    if (error == 0) return;
    std::fprintf(stderr, "the connection to the X server broke (error %d): Wempo ends without its display\n",
                 error);
    std::fflush(stderr);
    std::_Exit(1);
#endif
}

}  // namespace wempo
