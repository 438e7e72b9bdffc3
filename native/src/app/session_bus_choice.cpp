#include "app/session_bus_choice.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "core/error_line.h"
#include "core/reconnect_backoff.h"
#include "platform/platform.h"
#include "platform/session_bus.h"
#endif

namespace wempo {

#ifndef _WIN32
namespace {

// An address libdbus refuses at once ("Unknown address type"): Qt's
// connection, and the web engine's, fail without waiting, Qt's tray icon is
// then an XEmbed one, and its accessibility bridge stays off.
constexpr const char* kNoBus = "disabled:";
// The address this run left out, for a program it starts (a new version after
// an update, by an older copy that handed on its own environment): that one
// asks the bus again. Empty when the address came from the runtime folder,
// not from the environment.
constexpr const char* kLeftOut = "WEMPO_SILENT_SESSION_BUS";

// A bus flooded at sign-in takes a second or two for its Hello.
constexpr auto kStartWait = std::chrono::seconds(3);
// What each later question gives it, and how long a question may take in all
// (a program of its own starting and ending).
constexpr auto kLaterWait = std::chrono::seconds(5);
constexpr auto kQuestionLimit = std::chrono::seconds(15);

// Started by a run that left the bus out: this start asks it again.
void take_back_a_left_out_bus() {
    const char* left_out = std::getenv(kLeftOut);
    if (left_out == nullptr) return;
    const std::string address = left_out;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus != nullptr && std::strcmp(bus, kNoBus) == 0) {
        if (!address.empty())
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ::unsetenv(kLeftOut);
}

}  // namespace

int check_the_session_bus() {
    // Not beyond the program that asked: a question still under way when it
    // ends has nobody to answer to.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    take_back_a_left_out_bus();
    return platform::session_bus_answers_within(kLaterWait).value_or(false) ? 0 : 1;
}

bool leave_out_a_silent_session_bus() {
    take_back_a_left_out_bus();
    if (platform::session_bus_answers_within(kStartWait).value_or(true)) return false;

    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv(kLeftOut, bus != nullptr ? std::string(bus).c_str() : "", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
    platform::SessionBus::instance().turn_off();
    write_error_line(
        "the session bus did not answer within 3 s; Wempo runs without it until it answers, and then starts "
        "again by itself: no tray icon over the bus meanwhile (an X11 tray's where there is one), no "
        "accessibility bridge, no pause tests over the bus");
    return true;
}

void take_up_the_session_bus_when_it_answers(const std::filesystem::path& executable,
                                             std::function<void()> on_answer) {
    try {
        std::thread([executable, on_answer = std::move(on_answer)] {
            ReconnectBackoff waits;
            for (;;) {
                std::this_thread::sleep_for(waits.failed());
                // In the environment the program started with: the bus's own address.
                if (platform::run_and_wait(executable, {std::string(kSessionBusCheck)}, kQuestionLimit) ==
                    0) {
                    on_answer();
                    return;
                }
            }
        }).detach();
    } catch (const std::system_error& e) {
        write_error_line(std::string("cannot ask the session bus again: ") + e.what() +
                         "; Wempo runs without it until its next start");
    }
}
#else
int check_the_session_bus() { return 1; }
bool leave_out_a_silent_session_bus() { return false; }
void take_up_the_session_bus_when_it_answers(const std::filesystem::path&, std::function<void()>) {}
#endif

}  // namespace wempo
