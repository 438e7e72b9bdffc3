// The pause tests' Wayland connection when the compositor goes away: the
// answer is "nothing known" meanwhile, and once a compositor listens again
// the connection is made again, after the back-off, and answers as before.
// And when it answers late: the first question gives up after its second,
// and the answers count from when they come.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "fake_compositor.h"
#include "platform/wayland_session.h"
#include "temp_folder.h"
#include "x11_session.h"

namespace wempo::testing {
namespace {

using std::chrono::milliseconds;

std::optional<bool> fullscreen_answer(platform::NoAnswer& why) {
    why = {};
    return platform::compositor_fullscreen_in_front(why);
}

TEST(WaylandReconnect, ACompositorThatComesBackIsAskedAgain) {
    TempFolder runtime;
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("WAYLAND_DISPLAY", "wempo-test-0", 1), 0);

    auto compositor = std::make_unique<FakeCompositor>("wempo-test-0", true);
    ASSERT_TRUE(compositor->ok());
    platform::NoAnswer why;
    EXPECT_EQ(fullscreen_answer(why), std::optional<bool>(true)) << why.text;

    compositor.reset();
    ASSERT_TRUE(wait_until([&] { return !fullscreen_answer(why).has_value(); }, milliseconds(3000)));
    EXPECT_EQ(why.kind.rfind("wayland: ", 0), 0u) << why.kind;

    // Back, with nothing full screen now: the next try (1 s after the loss)
    // finds it.
    const auto back = std::chrono::steady_clock::now();
    compositor = std::make_unique<FakeCompositor>("wempo-test-0", false);
    ASSERT_TRUE(compositor->ok());
    EXPECT_TRUE(
        wait_until([&] { return fullscreen_answer(why) == std::optional<bool>(false); }, milliseconds(4000)))
        << why.text;
    EXPECT_LT(std::chrono::steady_clock::now() - back, std::chrono::seconds(3));

    // Gone again, and back again full screen.
    compositor.reset();
    ASSERT_TRUE(wait_until([&] { return !fullscreen_answer(why).has_value(); }, milliseconds(3000)));
    compositor = std::make_unique<FakeCompositor>("wempo-test-0", true);
    ASSERT_TRUE(compositor->ok());
    EXPECT_TRUE(
        wait_until([&] { return fullscreen_answer(why) == std::optional<bool>(true); }, milliseconds(4000)))
        << why.text;
}

TEST(WaylandReconnect, ACompositorThatAnswersLaterThanASecondCountsOnceItDoes) {
    TempFolder runtime;
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1), 0);
    ASSERT_EQ(setenv("WAYLAND_DISPLAY", "wempo-test-0", 1), 0);
    FakeCompositor compositor("wempo-test-0", true, milliseconds(2500));
    ASSERT_TRUE(compositor.ok());

    platform::NoAnswer why;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(fullscreen_answer(why), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(1500));
    EXPECT_EQ(why.kind, "wayland: slow");
    // No question waits again, and the answer counts once it came.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(fullscreen_answer(why), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(500));
    EXPECT_TRUE(
        wait_until([&] { return fullscreen_answer(why) == std::optional<bool>(true); }, milliseconds(10000)))
        << why.text;
}

}  // namespace
}  // namespace wempo::testing
