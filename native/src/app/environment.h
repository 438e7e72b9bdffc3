#pragma once
// The process environment the desktop shell needs before Qt starts.
#include <string>

#include "shell/display_choice.h"

namespace wempo {

// What prepare_environment chose on the program's own account.
struct EnvironmentChoices {
    bool x11_gl_turned_off = false;  // QT_XCB_GL_INTEGRATION=none was set here
    // "Wempo needs a display: ..." when the platform chosen cannot be reached.
    std::string missing_display;
};

// The display this start would run on, or why it has none (an X server is
// asked whether it answers); the environment is left as it is. On Windows
// there is always one.
DisplayChoice find_display();

// Chooses X11 (XWayland on a Wayland session: a client cannot place its own
// windows there) and adds the web engine switches the program relies on;
// `display` is what find_display gave, and the other form asks it first.
EnvironmentChoices prepare_environment(const DisplayChoice& display);
EnvironmentChoices prepare_environment();

}  // namespace wempo
