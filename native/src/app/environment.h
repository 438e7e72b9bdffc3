#pragma once
// The process environment the desktop shell needs before Qt starts.
#include <string>

namespace wempo {

// What prepare_environment chose on the program's own account.
struct EnvironmentChoices {
    bool x11_gl_turned_off = false;  // QT_XCB_GL_INTEGRATION=none was set here
};

// Asks for X11 on a Wayland session (a client cannot place its own windows
// there) and adds the web engine switches the program relies on.
EnvironmentChoices prepare_environment();

// Empty when a display can be reached, else a message saying what is missing.
std::string missing_display_message();

}  // namespace wempo
