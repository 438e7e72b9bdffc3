#include "app/display_loss.h"

#ifndef _WIN32
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "core/data_files.h"
#include "platform/platform.h"
#endif

namespace wempo {
namespace {

#ifndef _WIN32
// Qt's own connection: it lives until the process ends (the application
// object is never destroyed), and asking it for an error is safe on any thread.
std::atomic<xcb_connection_t*> x_connection{nullptr};
// Set once and never freed: read on whichever thread sees the display gone.
std::atomic<const DisplayComeback*> comeback{nullptr};

// How long the display has to answer again: XWayland started again by the
// desktop answers within a moment; an X server gone with its session never.
constexpr auto kComebackWait = std::chrono::seconds(5);
constexpr auto kLookAgain = std::chrono::milliseconds(100);

// Whether the display of DISPLAY takes a connection within `within`. Asked
// on a thread of its own: a server that accepts and never answers its
// clients would hold the connect for ever.
bool display_answers_within(std::chrono::milliseconds within) {
    struct Probe {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        std::atomic<bool> give_up{false};
    };
    auto probe = std::make_shared<Probe>();
    const auto until = std::chrono::steady_clock::now() + within;
    try {
        std::thread([probe, until] {
            while (!probe->give_up.load() && std::chrono::steady_clock::now() < until) {
                xcb_connection_t* c = xcb_connect(nullptr, nullptr);
                const bool ok = xcb_connection_has_error(c) == 0;
                xcb_disconnect(c);
                if (ok) {
                    std::lock_guard<std::mutex> guard(probe->mutex);
                    probe->answered = true;
                    probe->done.notify_all();
                    return;
                }
                std::this_thread::sleep_for(kLookAgain);
            }
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> lock(probe->mutex);
    const bool answered = probe->done.wait_until(lock, until, [&] { return probe->answered; });
    probe->give_up.store(true);
    return answered;
}
#endif

}  // namespace

void watch_display_connection() {
#ifndef _WIN32
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        x_connection.store(x11->connection());
#endif
}

void come_back_with_the_display(DisplayComeback plan) {
#ifndef _WIN32
    if (comeback.load() == nullptr) comeback.store(new DisplayComeback(std::move(plan)));
#else
    (void)plan;
#endif
}

void end_if_display_gone() {
#ifndef _WIN32
    xcb_connection_t* connection = x_connection.load();
    if (connection == nullptr) return;
    const int error = xcb_connection_has_error(connection);
    if (error == 0) return;
    // One thread ends the process; any other that gets here waits for that.
    static std::atomic<bool> taken{false};
    if (taken.exchange(true))
        for (;;) ::pause();
    const DisplayComeback* plan = comeback.load();
    // Neither a later start nor this program started again may take a socket
    // nobody answers at for a running copy.
    if (plan != nullptr && plan->let_go_of_socket) plan->let_go_of_socket();
    retry_failed_saves();
    const char* display = std::getenv("DISPLAY");
    if (plan != nullptr && display_answers_within(kComebackWait)) {
        std::fprintf(stderr,
                     "the connection to the X server broke (error %d): Wempo starts again on the display %s, "
                     "which answers again\n",
                     error, display != nullptr ? display : "");
        std::fflush(stderr);
        const std::string failed = platform::replace_program(
            plan->executable, arguments_to_resume(plan->arguments, plan->choice_now()));
        std::fprintf(stderr, "%s\n", failed.c_str());
    }
    std::fprintf(stderr, "the connection to the X server broke (error %d): Wempo ends without its display\n",
                 error);
    std::fflush(stderr);
    std::_Exit(1);
#endif
}

}  // namespace wempo
