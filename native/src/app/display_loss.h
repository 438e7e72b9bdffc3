#pragma once
// The display going away (an X server that crashes or restarts, XWayland
// ended while the desktop goes on, a logout that closes the display first).
// Qt's X11 plugin then warns once and calls exit(), whose exit handlers run
// under threads that still work and wait: the program could hang there for
// ever instead of ending. The program takes over at that warning instead.
// When the same display answers again within a few seconds (GNOME starts
// XWayland again on demand, KWin restarts it), the program starts again
// there in its own place, as it was (reminders running or not, the window
// shown or not); otherwise (the X server of an X11 session gone with the
// session) it ends with one line and exit code 1. Either way its socket goes
// first, and the saves that failed are tried once more; the pages' storage
// and the files are otherwise written as they change.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/setup.h"

namespace wempo {

// Call once the application object exists: from then on a message Qt gives
// while its X11 connection is broken ends the process.
void watch_display_connection();

// What starting again on the display needs: the program and its arguments
// (without the program), how it is now, and the socket let go. The functions
// are called on whichever thread sees the display gone.
struct DisplayComeback {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::function<StartChoice()> choice_now;
    std::function<void()> let_go_of_socket;
};

// Call once, on the main thread, once the program runs as the user's copy.
void come_back_with_the_display(DisplayComeback comeback);

// Called for every message Qt gives, on any thread, before it is printed:
// ends (or starts again) the process when the display is gone; returns
// otherwise.
void end_if_display_gone();

}  // namespace wempo
