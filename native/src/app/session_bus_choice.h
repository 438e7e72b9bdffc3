#pragma once
// The session bus asked before Qt touches it. Qt connects to it on the main
// thread (the tray icon, the accessibility bridge) and libdbus then waits for
// the bus's answer with no time limit, so a bus that has hung would hold the
// whole program: no card, no window, no Quit. A bus that gives no answer
// within a second is left out of this run, with one line, and asked again at
// the next start; nothing of it is stored.

namespace wempo {

// Call before the application object exists. On Windows there is no such bus.
void leave_out_a_silent_session_bus();

}  // namespace wempo
