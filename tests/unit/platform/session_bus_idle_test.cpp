// Idle time on a Wayland session, from a stand-in for the compositor's idle
// service on a private session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/error_line.h"
#include "fake_session_bus.h"
#include "platform/platform.h"

namespace wempo::testing {
namespace {

const BusAnswer kGnome{"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                       "org.gnome.Mutter.IdleMonitor", "GetIdletime", BusAnswer::Uint64};
const BusAnswer kKde{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                     "org.freedesktop.ScreenSaver", "GetSessionIdleTime", BusAnswer::Uint32};

using SessionBusIdle = PrivateSessionBus;

TEST_F(SessionBusIdle, AsksGnomeThenKdeElseNothingCanTell) {
    struct Case {
        const char* what;
        std::vector<BusAnswer> services;
        std::uint64_t seconds;
    };
    const Case cases[] = {
        {"no idle service", {}, 0},
        {"KDE", {with(kKde, 7500)}, 7},
        {"GNOME before KDE", {with(kGnome, 123999), with(kKde, 5000)}, 123},
        {"GNOME under a second", {with(kGnome, 999)}, 0},
    };
    for (const auto& c : cases) {
        FakeBusService service(address_, c.services);
        ASSERT_TRUE(service.ok()) << c.what;
        EXPECT_EQ(platform::idle_seconds(300), c.seconds) << c.what;
    }
}

TEST_F(SessionBusIdle, ALateAnswerCountsWithinASecondInAll) {
    struct Case {
        const char* what;
        std::vector<BusAnswer> services;
        std::uint64_t seconds;
    };
    const Case cases[] = {
        // A desktop under load answers after a few hundred milliseconds.
        {"GNOME 600 ms late", {with(kGnome, 42000, 600)}, 42},
        {"KDE 600 ms late", {with(kKde, 9000, 600)}, 9},
        // A service that takes the whole second leaves none for the next.
        {"GNOME past the second, KDE not asked", {with(kGnome, 42000, 1400), with(kKde, 9000)}, 0},
    };
    for (const auto& c : cases) {
        FakeBusService service(address_, c.services);
        ASSERT_TRUE(service.ok()) << c.what;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(platform::idle_seconds(300), c.seconds) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300)) << c.what;
    }
}

std::string said_while(const std::function<void()>& passes) {
    ::testing::internal::CaptureStderr();
    passes();
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(SessionBusIdle, NoAnswerIsToldOncePerKind) {
    forget_reported_kinds();
    {
        FakeBusService nobody(address_, {});
        ASSERT_TRUE(nobody.ok());
        const std::string said = said_while([] {
            for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(platform::idle_seconds(300), 0u);
        });
        // This test's WAYLAND_DISPLAY names no socket: the compositor is asked
        // first and cannot be reached, then the two services on the bus.
        const std::vector<std::string> lines = split_lines(said);
        ASSERT_EQ(lines.size(), 3u) << said;
        EXPECT_EQ(
            lines[0].rfind("idle test: no idle time from the Wayland compositor, which cannot be reached", 0),
            0u)
            << said;
        EXPECT_EQ(lines[1].rfind("idle test: no idle time from org.gnome.Mutter.IdleMonitor: "
                                 "org.freedesktop.DBus.Error.ServiceUnknown",
                                 0),
                  0u)
            << said;
        EXPECT_EQ(lines[2].rfind("idle test: no idle time from org.freedesktop.ScreenSaver: "
                                 "org.freedesktop.DBus.Error.ServiceUnknown",
                                 0),
                  0u)
            << said;
    }
    {
        // KDE answers while GNOME's service is missing, as on every KDE desktop: nothing to tell.
        forget_reported_kinds();
        FakeBusService kde(address_, {with(kKde, 3000)});
        ASSERT_TRUE(kde.ok());
        EXPECT_EQ(said_while([] { EXPECT_EQ(platform::idle_seconds(300), 3u); }), "");
    }
    {
        // The bus goes away and no other can be reached.
        forget_reported_kinds();
        stop_daemon();
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wempo-test-bus", 1);
        const std::string said = said_while([] {
            for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(platform::idle_seconds(300), 0u);
        });
        const std::string unreachable_line =
            "idle test: no idle time from the session bus, which cannot be reached (";
        std::size_t unreachable = 0;
        for (std::size_t at = said.find(unreachable_line); at != std::string::npos;
             at = said.find(unreachable_line, at + 1))
            ++unreachable;
        EXPECT_EQ(unreachable, 1u) << said;
        // At most the compositor's line and the dropped call of each source on
        // the old connection besides.
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 4) << said;
    }
}

}  // namespace
}  // namespace wempo::testing
