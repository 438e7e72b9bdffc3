#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/end_signal_watch.h"

namespace wempo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long after the signal the event loop has to take it, and to have
// ended the program once it took it (a Quit takes a fraction of a second).
constexpr auto kTakeWait = std::chrono::seconds(1);
constexpr auto kEndWait = std::chrono::seconds(3);
constexpr auto kLook = std::chrono::milliseconds(20);

// Plain atomics and no statics with destructors: the thread runs on while
// exit handlers run.
std::atomic<bool> taken{false};

// True when `done` became true before `until`.
bool comes_by(const std::atomic<bool>& done, Clock::time_point until) {
    while (!done.load()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(kLook);
    }
    return true;
}

void watch(int reader) {
    pthread_setname_np(pthread_self(), "wempo-end");
    unsigned char byte = 0;
    for (;;) {
        const ssize_t got = ::read(reader, &byte, 1);
        if (got == 1) break;
        if (got < 0 && errno == EINTR) continue;
        return;  // the writer is never closed: no way to be woken
    }
    const Clock::time_point signalled = Clock::now();
    // Taken: the event loop is ending the program, and gets the time a Quit takes.
    if (comes_by(taken, signalled + kTakeWait)) std::this_thread::sleep_until(signalled + kEndWait);
    std::_Exit(0);
}

}  // namespace

int start_end_signal_watch(std::string& error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for the end signals' watch: " + std::system_category().message(errno);
        return -1;
    }
    // Only the handler writes, and a full pipe already holds a signal.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    try {
        std::thread(watch, ends[0]).detach();
    } catch (const std::system_error& e) {
        ::close(ends[0]);
        ::close(ends[1]);
        error = std::string("cannot start the end signals' watch: ") + e.what();
        return -1;
    }
    return ends[1];
}

void end_signal_taken() { taken.store(true); }

}  // namespace wempo::platform
