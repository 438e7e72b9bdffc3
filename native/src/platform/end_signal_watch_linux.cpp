#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "platform/end_signal_watch.h"

namespace wempo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long after the signal the event loop has to take it; how long an
// ending that took it may go without moving on (a Quit takes a fraction of a
// second, a slow disk's write a second or two); and how long after the signal
// it may take at most, as a desktop's logout waits for a program.
constexpr auto kTakeWait = std::chrono::seconds(1);
constexpr auto kStallWait = std::chrono::seconds(3);
constexpr auto kLongestEnd = std::chrono::seconds(10);
constexpr auto kLook = std::chrono::milliseconds(20);

// Plain atomics and no statics with destructors: the thread runs on while
// exit handlers run.
std::atomic<bool> taken{false};
std::atomic<Clock::rep> last_move{0};
std::atomic<const char*> doing_now{nullptr};

// True when `done` became true before `until`.
bool comes_by(const std::atomic<bool>& done, Clock::time_point until) {
    while (!done.load()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(kLook);
    }
    return true;
}

// One write, so the line is whole whatever the other threads do with the
// error stream's buffer.
void say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void cut(Clock::time_point signalled, const std::string& why) {
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
    const std::string seconds =
        std::to_string(after.count() / 1000) + "." + std::to_string(after.count() % 1000 / 100);
    say("Wempo was ended " + seconds + " s after the signal to end, " + why +
        ": what it had not written to disk is lost");
    std::_Exit(0);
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
    if (!comes_by(taken, signalled + kTakeWait)) cut(signalled, "its main thread held elsewhere");
    // Taken: the event loop is ending the program, for as long as it moves on.
    const Clock::time_point longest = signalled + kLongestEnd;
    for (;;) {
        const Clock::time_point moved{Clock::duration(last_move.load())};
        const Clock::time_point until = std::min(std::max(moved, signalled) + kStallWait, longest);
        const Clock::time_point now = Clock::now();
        if (now >= until) break;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kLook));
    }
    const char* doing = doing_now.load();
    const std::string what = doing != nullptr ? doing : "ending";
    cut(signalled, Clock::now() >= longest
                       ? "still " + what
                       : "with no progress for " + std::to_string(kStallWait.count()) + " s while " + what);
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

void ending_goes_on(const char* doing) {
    doing_now.store(doing);
    last_move.store(Clock::now().time_since_epoch().count());
    taken.store(true);
}

}  // namespace wempo::platform
