#pragma once
// The session bus asked before Qt touches it. Qt connects to it on the main
// thread (the tray icon, the accessibility bridge) and libdbus then waits for
// the bus's answer with no time limit, so a bus that has hung would hold the
// whole program: no card, no window, no Quit. A bus that gives no answer
// within 3 s (a busy one at sign-in answers within that) is left out of the
// start, with one line. Qt 6.4 takes up no bus later in a running program: it
// keeps its first connection (failed) for the process, decides its tray icon
// once, and makes its accessibility bridge once. So the left-out bus is asked
// again, on a thread of its own, each time by a program of its own; once it
// answers, the program starts again in its own place to use it.
#include <filesystem>
#include <functional>
#include <string_view>

namespace wempo {

// The switch of a start that only asks whether the session bus answers: exit
// code 0 when it does (within a few seconds), 1 when it does not.
inline constexpr std::string_view kSessionBusCheck = "--session-bus-check";

// What that start runs.
int check_the_session_bus();

// Call before the application object exists; true when the bus was left out.
// On Windows there is no such bus.
bool leave_out_a_silent_session_bus();

// For a start that left the bus out: asks it again, 1 s after the start and
// then with waits that double up to a minute, and calls `on_answer` on that
// thread once it answers. A hung bus holds nothing: each question is a
// program of its own, given a few seconds.
void take_up_the_session_bus_when_it_answers(const std::filesystem::path& executable,
                                             std::function<void()> on_answer);

}  // namespace wempo
