#include "app/environment.h"

#include <cstdlib>

#include "shell/chromium_flags.h"

#ifndef _WIN32
#include <X11/Xlib.h>
#endif

namespace wempo {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

#ifndef _WIN32
bool x_server_reachable() {
    Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    XCloseDisplay(x);
    return true;
}
#endif

}  // namespace

DisplayChoice find_display() {
#ifdef _WIN32
    return {};
#else
    return choose_display(
        {env("WEMPO_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY"), env("QT_QPA_PLATFORM")},
        x_server_reachable);
#endif
}

EnvironmentChoices prepare_environment() { return prepare_environment(find_display()); }

EnvironmentChoices prepare_environment(const DisplayChoice& display) {
    EnvironmentChoices choices;
#ifndef _WIN32
    set_env("QT_QPA_PLATFORM", display.qt_platform);
    choices.missing_display = display.missing;
#else
    (void)display;
#endif
    set_env("QTWEBENGINE_CHROMIUM_FLAGS", merge_chromium_flags(env("QTWEBENGINE_CHROMIUM_FLAGS")));
    // Two small pages draw fine without OpenGL. The software scene graph, and
    // no GL integration in the X11 plugin, keep the GL driver (and, on a
    // machine without a GPU, a whole compiler) out of the process: about 80 MB.
    if (env("QT_QUICK_BACKEND").empty()) set_env("QT_QUICK_BACKEND", "software");
#ifndef _WIN32
    // The web engine gives its pages to assistive technology on Linux only when
    // asked to by this variable. Even then it builds the pages' accessibility
    // trees only while a screen reader (or another assistive tool) is there,
    // so it costs nothing otherwise.
    if (env("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY").empty())
        set_env("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    if (env("QT_XCB_GL_INTEGRATION").empty()) {
        set_env("QT_XCB_GL_INTEGRATION", "none");
        choices.x11_gl_turned_off = true;
    }
#endif
    return choices;
}

}  // namespace wempo
