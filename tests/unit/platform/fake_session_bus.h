#pragma once
// A private session bus for the pause tests of Wayland sessions, and stand-ins
// for the desktops' services on it (idle time, idle inhibition), which answer
// and signal as the real ones do.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bus_answer.h"

namespace wempo::testing {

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

// Owns the answers' names on the bus and answers their methods, in a program
// of its own (bus_service/): two connections of one process would share the
// bus library's global locks with the connection under test, and a child
// forked from the test without a new program would inherit those locks as
// they were at the fork, held by the test's bus thread or not.
class FakeBusService {
public:
    FakeBusService(const std::string& address, const std::vector<BusAnswer>& answers);
    ~FakeBusService();
    bool ok() const { return ok_; }
    // The method calls it was sent so far.
    int calls() const { return calls_ ? calls_->load() : 0; }
    // Inhibit services: the new value, told in their signals.
    void set(std::uint64_t value);
    // Idle services: input now, as the user would make it.
    void input();

private:
    void command(char what, std::uint64_t value);

    pid_t child_ = -1;
    int control_ = -1;
    std::atomic<int>* calls_ = nullptr;
    bool ok_ = false;
};

// Asks `question` until it gives `expected`, for at most `within`; then asks
// it a few times more, which must give the same. A service's answer comes a
// moment after it appears or signals, so the first passes may not see it yet.
template <typename T>
::testing::AssertionResult settles_at(const std::function<T()>& question,
                                      const std::type_identity_t<T>& expected,
                                      std::chrono::milliseconds within = std::chrono::milliseconds(10000)) {
    using std::chrono::steady_clock;
    const auto until = steady_clock::now() + within;
    T got = question();
    while (got != expected && steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = question();
    }
    for (int again = 0; got == expected && again < 3; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = question();
    }
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "gave " << ::testing::PrintToString(got) << ", not " << ::testing::PrintToString(expected);
}

// A dbus-daemon of the test's own as the session bus, at an address that stays
// when it is stopped and started again; WAYLAND_DISPLAY naming no socket, so
// that the probes take the Wayland path and find no compositor (the unit tests
// have none), and DISPLAY naming no X server: only the bus can answer. The
// pause tests keep their bus connection for the life of the process, so each
// test needs a process of its own, as ctest runs them.
class PrivateSessionBus : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void start_daemon();
    void stop_daemon();

    std::string folder_;
    pid_t daemon_ = -1;
    std::string address_;
    std::optional<std::string> saved_bus_, saved_wayland_, saved_display_;
};

}  // namespace wempo::testing
