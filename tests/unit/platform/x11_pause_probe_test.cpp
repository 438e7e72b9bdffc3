// The Linux pause tests against a real X server and window manager.
// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "x11_session.h"

namespace wempo::testing {
namespace {

using namespace std::chrono_literals;

class X11Probe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!program_installed("Xvfb") || !program_installed("openbox") || !program_installed("xdotool")) {
            skip_reason = "Xvfb, openbox or xdotool is not installed";
            return;
        }
        session = new X11Session;
        skip_reason = session->start();
        if (skip_reason.empty()) skip_reason = session->start_window_manager();
    }

    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }

    void SetUp() override {
        if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
        display = XOpenDisplay(session->display().c_str());
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override {
        if (!display) return;
        for (Window w : windows) XDestroyWindow(display, w);
        XSync(display, False);
        // The next test's connection is handed the same window ids; a window
        // manager that has not yet let go of these would take the new window
        // for the old one and give it the old one's place and state.
        wait_until([&] { return !manages_any(windows); }, 5s);
        XCloseDisplay(display);
    }

public:
    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    void set_atoms(Window w, const char* property, const std::vector<const char*>& names) {
        std::vector<Atom> atoms;
        for (auto n : names) atoms.push_back(atom(n));
        XChangeProperty(display, w, atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }

    void without_decorations(Window w) {
        const long hints[5] = {1l << 1, 0, 0, 0, 0};  // decorations field set, no decorations
        XChangeProperty(display, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
    }

    // A window at the asked place, prepared by `prepare` before it is mapped,
    // then made the active window.
    Window show(int x, int y, unsigned width, unsigned height, const std::function<void(Window)>& prepare) {
        Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
        windows.push_back(w);
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = x;
        size.y = y;
        size.width = static_cast<int>(width);
        size.height = static_cast<int>(height);
        XSetWMNormalHints(display, w, &size);
        prepare(w);
        XMapRaised(display, w);
        XFlush(display);
        activate(w);
        return w;
    }

    void activate(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;  // a pager's request: honoured at once
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(display);
    }

    Window active_window() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window w = None;
        if (XGetWindowProperty(display, DefaultRootWindow(display), atom("_NET_ACTIVE_WINDOW"), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            count == 1)
            w = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return w;
    }

    bool manages_any(const std::vector<Window>& ws) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(display, DefaultRootWindow(display), atom("_NET_CLIENT_LIST"), 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const auto* clients = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count && !found; ++i)
                found = std::find(ws.begin(), ws.end(), static_cast<Window>(clients[i])) != ws.end();
        }
        if (data) XFree(data);
        return found;
    }

    // Asks again while waiting: a window manager that has only just started
    // may not manage the window yet when the first request comes.
    bool becomes_active(Window w) {
        return wait_until(
            [&] {
                if (active_window() == w) return true;
                activate(w);
                return false;
            },
            5s);
    }

    void set_cardinals(Window w, const char* property, const std::vector<long>& values) {
        XChangeProperty(display, w, atom(property), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
    }

    // Where the window manager put the window and its size, in root coordinates.
    std::vector<int> geometry(Window w) {
        XWindowAttributes a{};
        int x = 0, y = 0;
        Window child = None;
        if (!XGetWindowAttributes(display, w, &a) ||
            !XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return {};
        return {x, y, a.width, a.height};
    }

    bool has_property(Window w, const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(display, w, atom(name), 0, 4, False, AnyPropertyType, &type,
                                              &format, &count, &after, &data) == Success &&
                           type != None;
        if (data) XFree(data);
        return found;
    }

    // The probe's answer once the window manager has done with the window: it
    // manages it, made it active and framed it, and the window has stopped
    // moving; then the same answer over a third of a second. Whatever it
    // answers then is the test's result, so a wrong answer is never waited out.
    bool steady_answer(Window w) {
        wait_until(
            [&] { return manages_any({w}) && active_window() == w && has_property(w, "_NET_FRAME_EXTENTS"); },
            5s);
        std::vector<int> last_place;
        int still = 0;
        wait_until(
            [&] {
                XSync(display, False);
                const std::vector<int> place = geometry(w);
                still = place == last_place ? still + 1 : 0;
                last_place = place;
                return still >= 4;
            },
            5s);
        bool answer = platform::is_fullscreen_or_busy();
        int same = 0;
        wait_until(
            [&] {
                const bool now = platform::is_fullscreen_or_busy();
                same = now == answer ? same + 1 : 0;
                answer = now;
                return same >= 6;
            },
            5s);
        return answer;
    }

    static inline X11Session* session = nullptr;
    static inline std::string skip_reason;
    Display* display = nullptr;
    std::vector<Window> windows;
};

// The away limit is what the X server's alarm is set to: below it the idle
// time counts as 0; from it on, the time since the last input.
TEST_F(X11Probe, IdleTimeFromTheAwayLimitOnAndZeroAfterInput) {
    ASSERT_EQ(session->run({"xdotool", "mousemove", "10", "10"}), 0);
    EXPECT_EQ(platform::idle_seconds(2), 0u) << "input came just now";
    EXPECT_TRUE(wait_until([] { return platform::idle_seconds(2) >= 2; }, 10s)) << platform::idle_seconds(2);
    EXPECT_TRUE(wait_until([] { return platform::idle_seconds(2) >= 3; }, 5s)) << "it grows";
    ASSERT_EQ(session->run({"xdotool", "mousemove", "300", "200"}), 0);
    // Seen by the next pass.
    EXPECT_TRUE(wait_until([] { return platform::idle_seconds(2) == 0; }, 1s)) << platform::idle_seconds(2);
}

// A question with another limit is answered for that limit at once: one
// already passed counts as away at the first question, one not reached as 0.
TEST_F(X11Probe, AnotherAwayLimitIsAnsweredAtItsFirstQuestion) {
    ASSERT_EQ(session->run({"xdotool", "mousemove", "10", "10"}), 0);
    EXPECT_EQ(platform::idle_seconds(300), 0u);
    ASSERT_TRUE(wait_until([] { return platform::idle_seconds(3) >= 3; }, 10s));
    EXPECT_EQ(platform::idle_seconds(300), 0u) << "not away for five minutes";
    EXPECT_GE(platform::idle_seconds(2), 3u) << "away for two seconds, and more";
    EXPECT_EQ(platform::idle_seconds(300), 0u);
    EXPECT_GE(platform::idle_seconds(3), 3u);
}

TEST_F(X11Probe, FullScreenWindowInFrontCounts) {
    Window w = show(100, 100, 400, 300,
                    [&](Window w) { set_atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"}); });
    ASSERT_TRUE(becomes_active(w));
    EXPECT_TRUE(steady_answer(w));
}

TEST_F(X11Probe, UndecoratedWindowCoveringTheScreenCounts) {
    Window w = show(0, 0, 1280, 1024, [&](Window w) { without_decorations(w); });
    ASSERT_TRUE(becomes_active(w));
    EXPECT_TRUE(steady_answer(w));
}

TEST_F(X11Probe, OnlyTheTitleBarTellsTheTwoApart) {
    // Both windows' own area covers the screen exactly; one of them has the
    // window manager's title bar and frame around it (outside the screen).
    for (bool title_bar : {false, true}) {
        Window w = show(0, 0, 1280, 1024, [&](Window w) {
            XSizeHints size{};
            size.flags = USPosition | USSize | PWinGravity;
            size.width = 1280;
            size.height = 1024;
            size.win_gravity = StaticGravity;  // the window itself at (0, 0), its frame around it
            XSetWMNormalHints(display, w, &size);
            if (!title_bar) without_decorations(w);
        });
        ASSERT_TRUE(becomes_active(w));
        const bool answer = steady_answer(w);
        ASSERT_EQ(geometry(w), (std::vector<int>{0, 0, 1280, 1024})) << "title bar " << title_bar;
        EXPECT_EQ(answer, !title_bar) << "title bar " << title_bar;
        XDestroyWindow(display, w);
        windows.pop_back();
        XSync(display, False);
        wait_until([&] { return !manages_any({w}); }, 5s);
    }
}

TEST_F(X11Probe, DrawnShadowsAreNotPartOfTheWindow) {
    // A program that draws its own frame declares the shadow around it; what
    // it covers is the window without that margin.
    Window w = show(-20, -20, 1320, 1064, [&](Window w) {
        without_decorations(w);
        set_cardinals(w, "_GTK_FRAME_EXTENTS", {20, 20, 20, 20});
    });
    ASSERT_TRUE(becomes_active(w));
    EXPECT_TRUE(steady_answer(w)) << "shadows outside the screen, the drawn window covers it";
}

TEST_F(X11Probe, NotFullScreenCases) {
    struct Case {
        const char* what;
        int x, y;
        unsigned width, height;
        std::function<void(X11Probe&, Window)> prepare;
    };
    const Case cases[] = {
        {"maximised with a title bar", 50, 50, 600, 400,
         [](X11Probe& t, Window w) {
             t.set_atoms(w, "_NET_WM_STATE",
                         {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
         }},
        {"decorated and as large as the screen", 0, 0, 1280, 1024, [](X11Probe&, Window) {}},
        {"undecorated leaving a panel free", 0, 0, 1280, 990,
         [](X11Probe& t, Window w) { t.without_decorations(w); }},
        // A program drawing its own title bar, maximised on a monitor without
        // a panel, covers it: still a normal window.
        {"maximised, drawing its own title bar", 0, 0, 1280, 1024,
         [](X11Probe& t, Window w) {
             t.without_decorations(w);
             t.set_atoms(w, "_NET_WM_STATE",
                         {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
         }},
        {"its own title bar and shadows, the shadows reaching the edges", 0, 0, 1280, 1024,
         [](X11Probe& t, Window w) {
             t.without_decorations(w);
             t.set_cardinals(w, "_GTK_FRAME_EXTENTS", {20, 20, 20, 20});
         }},
        {"the desktop", 0, 0, 1280, 1024,
         [](X11Probe& t, Window w) {
             t.without_decorations(w);
             t.set_atoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
         }},
        {"a dock over the whole screen", 0, 0, 1280, 1024,
         [](X11Probe& t, Window w) {
             t.without_decorations(w);
             t.set_atoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
             t.set_atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
         }},
    };
    for (const auto& c : cases) {
        Window w = show(c.x, c.y, c.width, c.height, [&](Window w) { c.prepare(*this, w); });
        const bool active = becomes_active(w);
        if (!active) {
            // The window manager would not hand it the focus; name it active
            // ourselves, as a window manager that does would.
            XChangeProperty(display, DefaultRootWindow(display), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&w), 1);
            XSync(display, False);
        }
        EXPECT_FALSE(steady_answer(w)) << c.what;
        XDestroyWindow(display, w);
        windows.pop_back();
        XSync(display, False);
    }
}

// Changes of the window in front are seen by the next pass, while it stays
// in front: the window manager making it full screen and back, a borderless
// window growing over the screen and shrinking again.
TEST_F(X11Probe, ChangesOfTheWindowInFrontAreSeen) {
    const auto answer_becomes = [](bool want) {
        return wait_until([&] { return platform::is_fullscreen_or_busy() == want; }, 2s);
    };
    Window framed = show(100, 100, 400, 300, [](Window) {});
    ASSERT_TRUE(becomes_active(framed));
    EXPECT_FALSE(steady_answer(framed));
    for (bool on : {true, false}) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = framed;
        e.xclient.message_type = atom("_NET_WM_STATE");
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;  // add, remove
        e.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_FULLSCREEN"));
        e.xclient.data.l[3] = 2;  // a pager's request
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(display);
        EXPECT_TRUE(answer_becomes(on)) << "full screen " << on;
    }

    Window borderless = show(100, 100, 400, 300, [&](Window w) { without_decorations(w); });
    ASSERT_TRUE(becomes_active(borderless));
    EXPECT_FALSE(steady_answer(borderless));
    const struct {
        int x, y;
        unsigned width, height;
        bool counts;
    } sizes[] = {{0, 0, 1280, 1024, true}, {0, 0, 1280, 990, false}, {-10, -10, 1300, 1044, true}};
    for (const auto& size : sizes) {
        XMoveResizeWindow(display, borderless, size.x, size.y, size.width, size.height);
        XFlush(display);
        EXPECT_TRUE(answer_becomes(size.counts)) << size.width << "x" << size.height;
    }
}

TEST(X11ProbeWithoutDisplay, NothingHoldsBack) {
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", ":9999", 1);
    EXPECT_EQ(platform::idle_seconds(300), 0u);
    EXPECT_FALSE(platform::is_fullscreen_or_busy());
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}  // namespace
}  // namespace wempo::testing
