#include "app/session_bus_choice.h"

#ifndef _WIN32
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/error_line.h"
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
// an update): that one asks the bus again. Empty when the address came from
// the runtime folder, not from the environment.
constexpr const char* kLeftOut = "WEMPO_SILENT_SESSION_BUS";

constexpr auto kAnswerWait = std::chrono::seconds(1);

}  // namespace

void leave_out_a_silent_session_bus() {
    // Started by a run that left the bus out: this start asks it again.
    if (const char* left_out = std::getenv(kLeftOut)) {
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
    if (platform::session_bus_answers_within(kAnswerWait).value_or(true)) return;

    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv(kLeftOut, bus != nullptr ? std::string(bus).c_str() : "", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
    platform::SessionBus::instance().turn_off();
    write_error_line(
        "the session bus did not answer within a second; Wempo runs without it until its next start: "
        "no tray icon over the bus (an X11 tray's where there is one), no accessibility bridge, no pause "
        "tests over the bus");
}
#else
void leave_out_a_silent_session_bus() {}
#endif

}  // namespace wempo
