// What the pause probes leave on the error stream when the X server cannot
// help: one line per kind of failure, however many passes ask.
// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "core/error_line.h"
#include "platform/platform.h"
#include "x11_session.h"

namespace wempo::testing {
namespace {

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string lines_of(const std::function<void()>& passes) {
    ::testing::internal::CaptureStderr();
    passes();
    return ::testing::internal::GetCapturedStderr();
}

TEST(PauseProbeReport, NoDisplayIsToldOncePerProbe) {
    EnvVar wayland("WAYLAND_DISPLAY", nullptr);
    EnvVar display("DISPLAY", ":9999");
    forget_reported_kinds();
    const std::string said = lines_of([] {
        for (int pass = 0; pass < 5; ++pass) {
            EXPECT_EQ(platform::idle_seconds(300), 0u);
            EXPECT_FALSE(platform::is_fullscreen_or_busy());
        }
    });
    EXPECT_EQ(said,
              "idle test: cannot open the X display; idle time counts as 0\n"
              "full-screen test: cannot open the X display; nothing counts as full screen\n");
}

// A private X server, and a connection of the test's own to it that plays
// the window manager: it names the active window on the root.
class PauseProbeReportX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!program_installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        const std::string why = session.start();
        if (!why.empty()) GTEST_SKIP() << why;
        display = XOpenDisplay(session.display().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
    }

    X11Session session;
    Display* display = nullptr;
};

TEST_F(PauseProbeReportX11, ADroppedXErrorIsToldOncePerKind) {
    // The active window names a window that is gone: every request about it fails.
    const Window root = DefaultRootWindow(display);
    Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XChangeProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&gone), 1);
    XSync(display, False);

    forget_reported_kinds();
    const std::string said = lines_of([] {
        for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(platform::is_fullscreen_or_busy());
    });
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("full-screen test: dropped an X error: BadWindow", 0), 0u) << said;
}

// A window in front that is destroyed is no failure, though the root may
// name it a while longer: nothing is told, and it no longer counts.
TEST_F(PauseProbeReportX11, AWindowDestroyedInFrontIsNoFailure) {
    const Window root = DefaultRootWindow(display);
    const auto name_active = [&](Window w) {
        XChangeProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&w), 1);
        XSync(display, False);
    };
    Window w = XCreateSimpleWindow(display, root, 0, 0, 100, 100, 0, 0, 0);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, w, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    XMapWindow(display, w);
    name_active(w);

    forget_reported_kinds();
    const std::string said = lines_of([&] {
        EXPECT_TRUE(platform::is_fullscreen_or_busy());
        XDestroyWindow(display, w);
        XSync(display, False);
        EXPECT_TRUE(wait_until([] { return !platform::is_fullscreen_or_busy(); }, std::chrono::seconds(1)));
        name_active(None);
        for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(platform::is_fullscreen_or_busy());
    });
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace wempo::testing
