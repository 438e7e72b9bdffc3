// The full-screen test on a Wayland session whose compositor tells nothing
// (GNOME): a program that keeps the session from going idle counts as busy,
// as GNOME's session manager or KDE's power management tell it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error_line.h"
#include "fake_session_bus.h"
#include "platform/platform.h"

namespace wempo::testing {
namespace {

// GsmInhibitorFlag bits.
constexpr std::uint64_t kLogout = 1;
// Only this bit makes GNOME's answer count as busy: kIdle | kLogout (9) is busy, kLogout alone (1)
// is not.
constexpr std::uint64_t kIdle = 8;

// GNOME is asked with IsInhibited, and its signal says only that an inhibitor came or went, so
// each change costs one more question.
const BusAnswer kGnome{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                       "org.gnome.SessionManager", "IsInhibited",
                       BusAnswer::Inhibit,         BusAnswer::InhibitorAddedRemoved};
// KDE's HasInhibitChanged signal carries the new state itself, so a change needs no question.
const BusAnswer kKde{"org.freedesktop.PowerManagement",
                     "/org/freedesktop/PowerManagement/Inhibit",
                     "org.freedesktop.PowerManagement.Inhibit",
                     "HasInhibit",
                     BusAnswer::Inhibit,
                     BusAnswer::HasInhibitChanged};

// Wrapped as a function so that settles_at can ask it again until the answer holds.
const std::function<bool()> busy = [] { return platform::is_fullscreen_or_busy(); };

using SessionBusInhibit = PrivateSessionBus;

TEST_F(SessionBusInhibit, IdleInhibitedCountsAsBusy) {
    struct Case {
        const char* what;
        std::vector<BusAnswer> services;
        bool busy;
    };
    // With both services present GNOME's answer decides, so its 0 wins over KDE's 1; an answer 600
    // ms late still counts once it comes.
    const Case cases[] = {
        {"no service", {}, false},
        {"GNOME: idle inhibited", {with(kGnome, kIdle)}, true},
        {"GNOME: idle and logout inhibited", {with(kGnome, kIdle | kLogout)}, true},
        {"GNOME: only logout inhibited", {with(kGnome, kLogout)}, false},
        {"GNOME: nothing inhibited", {with(kGnome, 0)}, false},
        {"KDE: inhibited", {with(kKde, 1)}, true},
        {"KDE: nothing inhibited", {with(kKde, 0)}, false},
        {"GNOME answers first", {with(kGnome, 0), with(kKde, 1)}, false},
        {"GNOME late on a busy desktop", {with(kGnome, kIdle, 600)}, true},
    };
    // Each case starts its own service on the private bus, and it goes when the iteration ends.
    for (const auto& c : cases) {
        FakeBusService service(address_, c.services);
        ASSERT_TRUE(service.ok()) << c.what;
        EXPECT_TRUE(settles_at(busy, c.busy)) << c.what;
    }
}

TEST_F(SessionBusInhibit, AChangeIsSeenFromTheServicesSignalsAndNothingIsAskedMeanwhile) {
    struct Case {
        const char* what;
        BusAnswer service;
        int calls_per_change;  // GNOME's signal says only that an inhibitor came or went
    };
    const Case cases[] = {
        {"GNOME", kGnome, 1},
        {"KDE", kKde, 0},
    };
    for (const auto& c : cases) {
        FakeBusService service(address_, {with(c.service, 0)});
        ASSERT_TRUE(service.ok()) << c.what;
        ASSERT_TRUE(settles_at(busy, false)) << c.what;
        // One question when the service appears; after that only signals are followed.
        EXPECT_EQ(service.calls(), 1) << c.what << ": asked once it appeared";
        for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(platform::is_fullscreen_or_busy()) << c.what;
        EXPECT_EQ(service.calls(), 1) << c.what << ": asked while nothing changed";

        // set changes the service's state and sends its signal.
        service.set(kIdle);
        EXPECT_TRUE(settles_at(busy, true)) << c.what;
        // GNOME: 1 + 1 = 2 calls after the first change; KDE stays at 1.
        EXPECT_EQ(service.calls(), 1 + c.calls_per_change) << c.what;
        // For KDE the set value is the inhibited state itself, so 1 reads as inhibited; for GNOME
        // only the idle bit counts, so logout alone is not busy.
        service.set(kLogout);
        EXPECT_TRUE(settles_at(busy, c.service.signals == BusAnswer::HasInhibitChanged)) << c.what;
        service.set(0);
        EXPECT_TRUE(settles_at(busy, false)) << c.what;
        // Three changes at calls_per_change each: GNOME 1 + 3 = 4, KDE 1.
        EXPECT_EQ(service.calls(), 1 + 3 * c.calls_per_change) << c.what;
    }
}

TEST_F(SessionBusInhibit, NothingToAskIsToldOncePerKind) {
    // Clears the kinds already told, so lines told by earlier tests in this process come out again
    // here.
    forget_reported_kinds();
    FakeBusService nobody(address_, {});
    ASSERT_TRUE(nobody.ok());
    ::testing::internal::CaptureStderr();
    // Five passes but four lines below: each kind of failure is told at its first pass only.
    for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(platform::is_fullscreen_or_busy());
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = split_lines(said);
    // The compositor, the two services, then the X server of the X11 test.
    ASSERT_EQ(lines.size(), 4u) << said;
    EXPECT_EQ(lines[0].rfind(
                  "full-screen test: nothing known from the Wayland compositor, which cannot be reached", 0),
              0u)
        << said;
    EXPECT_EQ(lines[1].rfind("full-screen test: nothing known from org.gnome.SessionManager: "
                             "org.freedesktop.DBus.Error.ServiceUnknown",
                             0),
              0u)
        << said;
    EXPECT_EQ(lines[2].rfind("full-screen test: nothing known from org.freedesktop.PowerManagement: "
                             "org.freedesktop.DBus.Error.ServiceUnknown",
                             0),
              0u)
        << said;
    // This line is compared whole; the service lines above are checked only by their start.
    EXPECT_EQ(lines[3], "full-screen test: cannot open the X display; nothing counts as full screen") << said;
}

}  // namespace
}  // namespace wempo::testing
