#pragma once
// A private session bus for the pause tests of Wayland sessions, and stand-ins
// for the desktops' services on it (idle time, idle inhibition).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wempo::testing {

struct BusAnswer {
    enum Kind { Uint64, Uint32, Boolean };
    const char* name;
    const char* path;
    const char* interface;
    const char* method;
    Kind kind;
    // The number answered; for Boolean, whether it shares a bit with the
    // call's uint32 argument (flags), or is not 0 for a call without one.
    std::uint64_t value = 0;
    int delay_ms = 0;  // a busy desktop answers late
};

// The lines of what a test caught on the error stream, without their breaks.
inline std::vector<std::string> split_lines(const std::string& said) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(said.substr(at, end - at));
    return lines;
}

inline BusAnswer with(BusAnswer a, std::uint64_t value, int delay_ms = 0) {
    a.value = value;
    a.delay_ms = delay_ms;
    return a;
}

// Owns the answers' names on the bus and answers their method, in a child
// process of its own: two connections of one process would share the bus
// library's global locks with the connection under test.
class FakeBusService {
public:
    FakeBusService(const std::string& address, const std::vector<BusAnswer>& answers);
    ~FakeBusService();
    bool ok() const { return ok_; }

private:
    pid_t child_ = -1;
    bool ok_ = false;
};

// A dbus-daemon of the test's own as the session bus, WAYLAND_DISPLAY naming
// no socket, so that the probes take the Wayland path and find no compositor
// (the unit tests have none), and DISPLAY naming no X server: only the bus
// can answer.
class PrivateSessionBus : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void stop_daemon();

    pid_t daemon_ = -1;
    std::string address_;
    std::optional<std::string> saved_bus_, saved_wayland_, saved_display_;
};

}  // namespace wempo::testing
