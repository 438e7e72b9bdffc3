// The pause tests' kept session-bus connection: a bus that never answers, one
// that answers late, and one that goes away and comes back.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/error_line.h"
#include "fake_session_bus.h"
#include "platform/platform.h"

namespace wempo::testing {
namespace {

using std::chrono::milliseconds;

// The power-management inhibit query as the fake bus serves it; given 1 below, the busy probe
// settles at true.
const BusAnswer kKdeInhibit{"org.freedesktop.PowerManagement",
                            "/org/freedesktop/PowerManagement/Inhibit",
                            "org.freedesktop.PowerManagement.Inhibit",
                            "HasInhibit",
                            BusAnswer::Inhibit,
                            BusAnswer::HasInhibitChanged};
// The session idle-time query; given 90000 below, the away probe settles at true.
const BusAnswer kKdeIdle{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", "GetSessionIdleTime", BusAnswer::IdleTime32};

// The probes wrapped as callables so settles_at can ask them again and again; away is true once
// the reported idle time reaches 60.
const std::function<bool()> busy = [] { return platform::is_fullscreen_or_busy(); };
const std::function<bool()> away = [] { return platform::idle_seconds(60) >= 60; };

// Counts the lines that start with the given text, so a line with a trailing detail still matches;
// rfind from position 0 tests only a prefix. For example, two lines beginning "idle test: no idle
// time" give 2.
std::size_t times(const std::string& said, const std::string& line) {
    std::size_t count = 0;
    for (const std::string& l : split_lines(said))
        if (l.rfind(line, 0) == 0) ++count;
    return count;
}

using SessionBusConnection = PrivateSessionBus;

// strncpy copies at most one byte less than sun_path holds, so the last byte keeps the zero from
// value-initialisation; a path that is too long is cut short instead of overflowing.
sockaddr_un address_of(const std::string& path) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    return where;
}

// A socket listening at `path`; -1 when it cannot be had.
int listening_socket(const std::string& path) {
    // Close-on-exec, so a program started during the test does not inherit the socket.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un where = address_of(path);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
        listen(fd, 8) == 0)
        return fd;
    // On a failed bind or listen the descriptor is closed here, and the caller only sees -1.
    if (fd >= 0) close(fd);
    return -1;
}

// A socket that takes connections and never says a word; each connection is
// kept open, and when it came is noted.
class SilentPeer {
public:
    explicit SilentPeer(const std::string& path) {
        listener_ = listening_socket(path);
        ok_ = listener_ >= 0;
        // The accepting thread starts only if the listener exists; ok() reports this, so a test
        // can assert on it before relying on the peer.
        if (ok_) thread_ = std::thread([this] { take(); });
    }
    ~SilentPeer() {
        // stop_ is set before the join; take() checks it after each 50 ms poll, so the join waits
        // about that long at most. Accepted connections stay open until here, so the client sees a
        // live but silent peer.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : peers_) close(fd);
        if (listener_ >= 0) close(listener_);
    }
    bool ok() const { return ok_; }
    std::vector<std::chrono::steady_clock::time_point> came() {
        // Returns a copy under the lock, since take() appends to the list from its own thread.
        std::lock_guard<std::mutex> guard(mutex_);
        return came_;
    }

private:
    void take() {
        while (!stop_) {
            pollfd fd{listener_, POLLIN, 0};
            // A 50 ms poll instead of a blocking accept lets the loop notice stop_.
            if (poll(&fd, 1, 50) <= 0) continue;
            const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            std::lock_guard<std::mutex> guard(mutex_);
            peers_.push_back(peer);
            came_.push_back(std::chrono::steady_clock::now());
        }
    }

    int listener_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> peers_;
    std::vector<std::chrono::steady_clock::time_point> came_;
};

// Both probes are asked four times. Only the first question may wait on the bus, so all eight
// together stay under 1.5 s, and each kind of failure is told once.
TEST_F(SessionBusConnection, ABusThatAcceptsAndNeverAnswersCostsTheFirstQuestionASecond) {
    // A socket that takes connections and never says a word.
    const std::string path = folder_ + "/silent";
    // Nothing ever accepts on this socket; the backlog of 8 still lets a connect complete, so the
    // client waits for an answer instead of failing at once.
    const int listener = listening_socket(path);
    ASSERT_GE(listener, 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    // Cleared, so that reports from earlier tests do not hide the lines counted here.
    forget_reported_kinds();
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 4; ++pass) {
        EXPECT_FALSE(platform::is_fullscreen_or_busy());
        EXPECT_EQ(platform::idle_seconds(60), 0u);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(took, milliseconds(1500));
    EXPECT_EQ(
        times(said,
              "full-screen test: nothing known from the session bus, which did not answer within a second"),
        1u)
        << said;
    EXPECT_EQ(
        times(said, "idle test: no idle time from the session bus, which did not answer within a second"), 1u)
        << said;
    close(listener);
}

TEST_F(SessionBusConnection, AConnectToAPeerThatAcceptsAndNeverAnswersEndsAndIsTriedAgainLater) {
    // The peer records when each connection arrives, so the test can see the connect given up and
    // made again.
    SilentPeer peer(folder_ + "/accepting");
    ASSERT_TRUE(peer.ok());
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/accepting").c_str(), 1);
    forget_reported_kinds();
    ::testing::internal::CaptureStderr();
    // The questions go on once a second, as the reminder clock's passes ask them.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::chrono::steady_clock::time_point> came;
    // Asks roughly every 200 ms plus the probes' own time, until a second connection arrives or 40
    // s pass.
    while (came.size() < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_FALSE(platform::is_fullscreen_or_busy());
        EXPECT_EQ(platform::idle_seconds(60), 0u);
        // No single question may block for long, even while a connect is still under way.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(1500));
        std::this_thread::sleep_for(milliseconds(200));
        came = peer.came();
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(came.size(), 2u) << "the connect was not given up and made again";
    // A try is given 10 s, then the next waits 1 s: none comes sooner.
    EXPECT_GE(came[1] - came[0], milliseconds(10900));
    EXPECT_EQ(
        times(said,
              "full-screen test: nothing known from the session bus, which did not answer within a second"),
        1u)
        << said;
}

// Between the program and the bus: passes what the program sends at once, and
// what the bus sends only `hold` after the program connected, as a bus that
// other programs flood answers a sign-in.
class SlowRelay {
public:
    // path is where the program connects; for each program that connects, the relay opens its own
    // connection to bus_path.
    SlowRelay(const std::string& path, const std::string& bus_path, milliseconds hold)
        : bus_path_(bus_path), hold_(hold) {
        listener_ = listening_socket(path);
        ok_ = listener_ >= 0;
        if (ok_) thread_ = std::thread([this] { relay(); });
    }
    ~SlowRelay() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    bool ok() const { return ok_; }

private:
    // One connection at a time, each relayed until either side closes it.
    void relay() {
        while (!stop_) {
            pollfd fd{listener_, POLLIN, 0};
            if (poll(&fd, 1, 50) <= 0) continue;
            const int program = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (program < 0) continue;
            // The hold counts from the moment the program connected, not from when the bus first
            // speaks.
            const auto open_at = std::chrono::steady_clock::now() + hold_;
            const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un where = address_of(bus_path_);
            // If the bus cannot be reached, the program's connection is simply closed and the
            // relay waits for the next one.
            if (bus >= 0 && connect(bus, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0)
                pass(program, bus, open_at);
            if (bus >= 0) close(bus);
            close(program);
        }
    }

    void pass(int program, int bus, std::chrono::steady_clock::time_point open_at) {
        std::string held;  // the bus's bytes, until open_at
        char buffer[65536];
        while (!stop_) {
            const bool open = std::chrono::steady_clock::now() >= open_at;
            // Held bytes are flushed before any new ones are read, so once open_at has passed the
            // bus's bytes reach the program in the order they were sent.
            if (open && !held.empty()) {
                if (write(program, held.data(), held.size()) != static_cast<ssize_t>(held.size())) return;
                held.clear();
            }
            pollfd fds[2] = {{program, POLLIN, 0}, {bus, POLLIN, 0}};
            // A 20 ms timeout lets the loop flush held bytes soon after open_at, and notice stop_,
            // even when neither side speaks.
            if (poll(fds, 2, 20) < 0) return;
            if (fds[0].revents) {
                const ssize_t n = read(program, buffer, sizeof buffer);
                // A read of 0 means that side closed, which ends this connection.
                if (n <= 0 || write(bus, buffer, n) != n) return;
            }
            if (fds[1].revents) {
                const ssize_t n = read(bus, buffer, sizeof buffer);
                if (n <= 0) return;
                if (open && held.empty()) {
                    if (write(program, buffer, n) != n) return;
                } else {
                    held.append(buffer, n);
                }
            }
        }
    }

    std::string bus_path_;
    milliseconds hold_;
    int listener_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(SessionBusConnection, ABusThatAnswersItsConnectLaterThanASecondIsUsedOnceItDoes) {
    FakeBusService kde(address_, {with(kKdeInhibit, 1), with(kKdeIdle, 90000)});
    ASSERT_TRUE(kde.ok());
    // The relay holds the bus's replies for 2.5 s, so the first question times out at its second.
    // Later questions must not wait again while the same connection finishes its sign-in.
    SlowRelay relay(folder_ + "/slow", folder_ + "/bus", milliseconds(2500));
    ASSERT_TRUE(relay.ok());
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder_ + "/slow").c_str(), 1);
    forget_reported_kinds();
    ::testing::internal::CaptureStderr();
    // The first question waits its second and counts as not busy; none after it waits.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::is_fullscreen_or_busy());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(1500));
    const auto again = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::is_fullscreen_or_busy());
    EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(500));
    // Once the bus has answered, the same connection tells what it knows.
    EXPECT_TRUE(settles_at(busy, true));
    EXPECT_TRUE(settles_at(away, true));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // At most once: the timeout line is told once, or not at all if the answer arrives in time.
    EXPECT_LE(
        times(said,
              "full-screen test: nothing known from the session bus, which did not answer within a second"),
        1u)
        << said;
}

TEST_F(SessionBusConnection, TheBusGoneAndBackAnswersAgain) {
    {
        FakeBusService kde(address_, {with(kKdeInhibit, 1), with(kKdeIdle, 90000)});
        ASSERT_TRUE(kde.ok());
        ASSERT_TRUE(settles_at(busy, true));
        ASSERT_TRUE(settles_at(away, true));
    }
    stop_daemon();
    // Nothing holds reminders back while there is no bus.
    EXPECT_TRUE(settles_at(busy, false));
    EXPECT_TRUE(settles_at(away, false));
    start_daemon();
    FakeBusService kde(address_, {with(kKdeInhibit, 1), with(kKdeIdle, 90000)});
    ASSERT_TRUE(kde.ok());
    // The connection is tried again a second after it broke.
    EXPECT_TRUE(settles_at(busy, true, milliseconds(4000)));
    EXPECT_TRUE(settles_at(away, true));
}

}  // namespace
}  // namespace wempo::testing
