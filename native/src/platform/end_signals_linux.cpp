#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/error_line.h"
#include "platform/end_signal_watch.h"
#include "platform/platform.h"

namespace wempo::platform {

namespace {

// The pipe's writing end, for the handler; set once, before any handler.
int signal_pipe_writer = -1;
// The same for the watch that ends a process whose event loop does not.
int watch_pipe_writer = -1;

// Only calls that are safe inside a signal handler: one write, and errno put
// back for the code the signal interrupted.
void on_end_signal(int signal_number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a signal that ends the program.
    ssize_t ignored = ::write(signal_pipe_writer, &byte, 1);
    if (watch_pipe_writer >= 0) ignored = ::write(watch_pipe_writer, &byte, 1);
    (void)ignored;
    errno = saved;
}

// Only a call that is safe inside a signal handler.
void end_at_once(int) { ::_exit(0); }

}  // namespace

void end_at_once_on_signals() {
    struct sigaction action {};
    action.sa_handler = end_at_once;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        // Failing, the signal keeps its usual effect: it still ends the start.
        ::sigaction(signal_number, &action, nullptr);
    }
}

int catch_end_signals(std::string& error) {
    if (signal_pipe_writer >= 0) {
        error = "the end signals are caught already";
        return -1;
    }
    int ends[2];
    // Neither end is passed on to programs this one starts.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot make a pipe for the end signals: " + std::system_category().message(errno);
        return -1;
    }
    signal_pipe_writer = ends[1];
    // Without the watch the event loop still ends the program, as long as it runs.
    std::string watch_error;
    watch_pipe_writer = start_end_signal_watch(watch_error);
    if (watch_pipe_writer < 0) write_error_line(watch_error + "; a held Wempo does not end on these signals");
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on; the first signal puts the usual effect back.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored by whoever started the program (nohup, a shell's
        // background job) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        if (::sigaction(signal_number, &action, nullptr) != 0) {
            error = "cannot catch signal " + std::to_string(signal_number) + ": " +
                    std::system_category().message(errno);
            for (int s : {SIGTERM, SIGINT, SIGHUP})
                if (s != signal_number) ::signal(s, SIG_DFL);
            return -1;
        }
    }
    return ends[0];
}

}  // namespace wempo::platform
