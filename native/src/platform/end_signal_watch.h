#pragma once
// The end signals' second way out. The event loop ends the program on SIGTERM,
// SIGINT and SIGHUP as its own Quit does (catch_end_signals); a main thread
// held elsewhere (a library waiting for a peer without a time limit) would
// keep the program alive through any number of them. A thread of its own,
// woken by the same signals, ends the process itself with exit code 0 when
// the event loop has not taken the signal within a second. Once the program
// is ending, it has as long as its ending makes progress (each step tells
// ending_goes_on): three seconds without a word from it, and ten seconds after
// the signal at most, as a desktop's logout waits a few seconds. A cut says
// so in one line. What was saved stays saved: the saves replace whole files.
#include <string>

namespace wempo::platform {

// Starts the thread; the descriptor the signal handler writes the signal's
// number to, or -1 with the reason in `error`.
int start_end_signal_watch(std::string& error);

// The event loop took an end signal and is ending the program.
void end_signal_taken();

// The program is ending and has moved on: `doing` (text that lives as long
// as the program, such as a literal) is what it does now, which a cut names.
// Safe from any thread; it also counts as the signal taken.
void ending_goes_on(const char* doing);

}  // namespace wempo::platform
