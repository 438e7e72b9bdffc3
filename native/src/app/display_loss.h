#pragma once
// The display going away (an X server that crashes or restarts, a logout
// that closes the display first). Qt's X11 plugin then warns once and calls
// exit(), whose exit handlers run under threads that still work and wait:
// the program could hang there for ever instead of ending. It ends here
// instead, at that warning: one line of its own and exit code 1, with
// nothing saved that was not saved before (the pages' storage and the files
// are written as they change).

namespace wempo {

// Call once the application object exists: from then on a message Qt gives
// while its X11 connection is broken ends the process.
void watch_display_connection();

// Called for every message Qt gives, on any thread, before it is printed:
// ends the process when the display is gone; returns otherwise.
void end_if_display_gone();

}  // namespace wempo
