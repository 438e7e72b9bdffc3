#pragma once
// The process environment the desktop shell needs before Qt starts.
#include <string>

namespace wempo {

// What prepare_environment chose on the program's own account.
struct EnvironmentChoices {
    bool x11_gl_turned_off = false;  // QT_XCB_GL_INTEGRATION=none was set here
    // "Wempo needs a display: ..." when the platform chosen cannot be reached.
    std::string missing_display;
};

// Chooses X11 (XWayland on a Wayland session: a client cannot place its own
// windows there) and adds the web engine switches the program relies on.
EnvironmentChoices prepare_environment();

}  // namespace wempo
