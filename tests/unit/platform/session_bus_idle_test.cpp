// Idle time on a Wayland session, from stand-ins for the desktops' idle
// services on a private session bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/error_line.h"
#include "fake_session_bus.h"
#include "platform/platform.h"

namespace wempo::testing {
namespace {

using std::chrono::milliseconds;

const BusAnswer kGnome{"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                       "org.gnome.Mutter.IdleMonitor", nullptr, BusAnswer::IdleMonitor};
const BusAnswer kKde{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                     "org.freedesktop.ScreenSaver", "GetSessionIdleTime", BusAnswer::IdleTime32};

std::function<std::uint64_t()> idle_at(std::uint64_t limit) {
    return [limit] { return platform::idle_seconds(limit); };
}

std::function<bool()> away_at(std::uint64_t limit) {
    return [limit] { return platform::idle_seconds(limit) >= limit; };
}

using SessionBusIdle = PrivateSessionBus;

TEST_F(SessionBusIdle, AsksGnomeThenKdeElseNothingCanTell) {
    struct Case {
        const char* what;
        std::vector<BusAnswer> services;
        std::uint64_t limit;
        std::uint64_t seconds;
    };
    // Idle times at the start of a second: they grow while the case runs.
    const Case cases[] = {
        {"no idle service", {}, 300, 0},
        {"KDE", {with(kKde, 7000)}, 300, 7},
        {"GNOME before KDE, away: the idle time read when its watch fired",
         {with(kGnome, 123000), with(kKde, 5000)},
         100,
         123},
        {"GNOME before KDE, below the limit: 0, as its watch tells nothing there",
         {with(kGnome, 99000), with(kKde, 5000)},
         100,
         0},
        {"KDE away", {with(kKde, 150000)}, 100, 150},
    };
    for (const auto& c : cases) {
        FakeBusService service(address_, c.services);
        ASSERT_TRUE(service.ok()) << c.what;
        EXPECT_TRUE(settles_at(idle_at(c.limit), c.seconds)) << c.what;
    }
}

TEST_F(SessionBusIdle, TheFirstQuestionWaitsForALateAnswerWithinASecond) {
    // A desktop under load answers after a few hundred milliseconds.
    FakeBusService kde(address_, {with(kKde, 9000, 600)});
    ASSERT_TRUE(kde.ok());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::idle_seconds(300), 9u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1300));
}

TEST_F(SessionBusIdle, AnAnswerLaterThanASecondCountsOnceItCame) {
    FakeBusService kde(address_, {with(kKde, 9000, 1400)});
    ASSERT_TRUE(kde.ok());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::idle_seconds(300), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1300));
    // No pass waits for it again; the pass after it came has it.
    const auto next = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::idle_seconds(300), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - next, milliseconds(100));
    EXPECT_TRUE(settles_at(idle_at(300), 9));
}

TEST_F(SessionBusIdle, KdeIsAskedOnlyWhenItsAnswerCouldChangeTheAwayTest) {
    FakeBusService kde(address_, {with(kKde, 0)});
    ASSERT_TRUE(kde.ok());
    // With a limit of 2 s, a first answer of about 0 cannot reach it for 2 s:
    // passes within the first 1.5 s ask nothing, however slowly they come.
    const auto first = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::idle_seconds(2), 0u);
    EXPECT_EQ(kde.calls(), 1);
    for (int pass = 0; pass < 10 && std::chrono::steady_clock::now() - first < milliseconds(1500); ++pass) {
        EXPECT_LT(platform::idle_seconds(2), 2u);
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_EQ(kde.calls(), 1) << "asked before the limit could be reached";

    // Past that, asked again: away.
    ASSERT_TRUE(settles_at(away_at(2), true));
    // Away, asked at each pass, once, so that input ends it at the next.
    const int asked = kde.calls();
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_GE(platform::idle_seconds(2), 2u);
        std::this_thread::sleep_for(milliseconds(100));
    }
    // Once a pass; on a slow machine the question of the pass before the
    // count may reach the service only after it was read.
    EXPECT_GE(kde.calls(), asked + 4);
    EXPECT_LE(kde.calls(), asked + 6);
    kde.input();
    EXPECT_TRUE(settles_at(away_at(2), false));
}

TEST_F(SessionBusIdle, GnomesWatchesTellAwayAndBackAndFollowTheLimit) {
    FakeBusService gnome(address_, {with(kGnome, 0)});
    ASSERT_TRUE(gnome.ok());
    EXPECT_EQ(platform::idle_seconds(1), 0u);
    EXPECT_EQ(gnome.calls(), 1) << "one idle watch";
    // A second without input: it fires.
    ASSERT_TRUE(settles_at(away_at(1), true));
    // The user-active watch, and the idle time read once.
    EXPECT_EQ(gnome.calls(), 3);
    for (int pass = 0; pass < 5; ++pass) EXPECT_GE(platform::idle_seconds(1), 1u);
    EXPECT_EQ(gnome.calls(), 3) << "asked while nothing changed";

    gnome.input();
    EXPECT_TRUE(settles_at(idle_at(1), 0));
    EXPECT_EQ(gnome.calls(), 3);

    // Another limit: the idle watch removed (the user-active one went when
    // it fired) and one made with it.
    EXPECT_EQ(platform::idle_seconds(5), 0u);
    EXPECT_TRUE(settles_at<int>([&] { return gnome.calls(); }, 5));
    EXPECT_EQ(platform::idle_seconds(5), 0u);
}

std::string said_while(const std::function<void()>& passes) {
    ::testing::internal::CaptureStderr();
    passes();
    return ::testing::internal::GetCapturedStderr();
}

std::size_t times(const std::string& said, const std::string& line) {
    std::size_t count = 0;
    for (const std::string& l : split_lines(said))
        if (l.rfind(line, 0) == 0) ++count;
    return count;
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
        FakeBusService kde(address_, {with(kKde, 3000)});
        ASSERT_TRUE(kde.ok());
        ASSERT_TRUE(settles_at(idle_at(300), 3));
        forget_reported_kinds();
        EXPECT_EQ(said_while([] { EXPECT_EQ(platform::idle_seconds(300), 3u); }), "");
    }
    {
        // The bus goes away, and is not there when the connection is tried
        // again a second later, nor two seconds after that.
        forget_reported_kinds();
        stop_daemon();
        std::vector<std::uint64_t> seen;
        const std::string said = said_while([&] {
            for (int pass = 0; pass < 25; ++pass) {
                seen.push_back(platform::idle_seconds(300));
                std::this_thread::sleep_for(milliseconds(100));
            }
        });
        // Until the bus thread sees the connection close, a pass may still
        // give KDE's last answer; from then on nothing can tell.
        const auto first_zero = std::find(seen.begin(), seen.end(), 0u);
        ASSERT_NE(first_zero, seen.end()) << "the closed connection was never seen";
        EXPECT_TRUE(std::all_of(first_zero, seen.end(), [](std::uint64_t s) { return s == 0u; }))
            << "an idle time after the bus went";
        EXPECT_EQ(times(said, "idle test: no idle time from the session bus, which closed the connection"),
                  1u)
            << said;
        EXPECT_EQ(times(said, "idle test: no idle time from the session bus, which cannot be reached ("), 1u)
            << said;
        // The compositor's line besides, told again after forget_reported_kinds.
        EXPECT_EQ(times(said, "idle test: no idle time from the Wayland compositor, which cannot be reached"),
                  1u)
            << said;
        // A pass that came before the bus thread saw the connection close
        // still tells the missing services, once each; nothing else.
        std::size_t services = 0;
        for (const char* service : {"org.gnome.Mutter.IdleMonitor", "org.freedesktop.ScreenSaver"}) {
            const std::size_t told =
                times(said, std::string("idle test: no idle time from ") + service + ": ");
            EXPECT_LE(told, 1u) << said;
            services += told;
        }
        EXPECT_EQ(split_lines(said).size(), 3u + services) << said;
    }
}

}  // namespace
}  // namespace wempo::testing
