// The pause tests' kept session-bus connection: a bus that never answers,
// and one that goes away and comes back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/error_line.h"
#include "fake_session_bus.h"
#include "platform/platform.h"

namespace wempo::testing {
namespace {

using std::chrono::milliseconds;

const BusAnswer kKdeInhibit{"org.freedesktop.PowerManagement",
                            "/org/freedesktop/PowerManagement/Inhibit",
                            "org.freedesktop.PowerManagement.Inhibit",
                            "HasInhibit",
                            BusAnswer::Inhibit,
                            BusAnswer::HasInhibitChanged};
const BusAnswer kKdeIdle{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", "GetSessionIdleTime", BusAnswer::IdleTime32};

const std::function<bool()> busy = [] { return platform::is_fullscreen_or_busy(); };
const std::function<bool()> away = [] { return platform::idle_seconds(60) >= 60; };

std::size_t times(const std::string& said, const std::string& line) {
    std::size_t count = 0;
    for (const std::string& l : split_lines(said))
        if (l.rfind(line, 0) == 0) ++count;
    return count;
}

using SessionBusConnection = PrivateSessionBus;

TEST_F(SessionBusConnection, ABusThatAcceptsAndNeverAnswersCostsTheFirstQuestionASecond) {
    // A socket that takes connections and never says a word.
    const std::string path = folder_ + "/silent";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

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
