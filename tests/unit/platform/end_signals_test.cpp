// The signals that ask the program to end reach its event loop as a byte on
// a pipe, instead of ending the process on the spot.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/end_signal_watch.h"
#include "platform/platform.h"

namespace wempo::platform {
namespace {

TEST(CatchEndSignals, EachEndSignalIsWrittenToThePipeAndAnIgnoredOneStaysIgnored) {
    // As nohup starts a program: a hang-up is not meant to end it.
    ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);
    std::string error;
    const int fd = catch_end_signals(error);
    ASSERT_GE(fd, 0) << error;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ASSERT_EQ(::raise(s), 0);
    std::vector<int> got;
    unsigned char bytes[8];
    for (ssize_t n; (n = ::read(fd, bytes, sizeof bytes)) > 0;) got.insert(got.end(), bytes, bytes + n);
    EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGINT}));
    // As the event loop does: this process is ending by itself.
    end_signal_taken();

    // Each handler served once; a second signal of the kind has its usual effect again.
    for (int s : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(s, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << s;
    }
    struct sigaction hup {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &hup), 0);
    EXPECT_EQ(hup.sa_handler, SIG_IGN);

    EXPECT_EQ(catch_end_signals(error), -1) << "once per process";
    ::signal(SIGHUP, SIG_DFL);
}

// The exit status of a child that runs `body`, then ends with code 7.
template <typename Body>
int status_of_child(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(7);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(EndAtOnceOnSignals, EachEndSignalEndsAStartWithCodeZeroAndAnIgnoredOneStaysIgnored) {
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        const int status = status_of_child([s] {
            end_at_once_on_signals();
            ::raise(s);
        });
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << s << " ended the process by itself";
        EXPECT_EQ(WEXITSTATUS(status), 0) << s;
    }
    const int status = status_of_child([] {
        ::signal(SIGHUP, SIG_IGN);
        end_at_once_on_signals();
        ::raise(SIGHUP);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "the hang-up ignored from the start stays ignored";
}

// What a process that caught the end signals does after a SIGTERM, when its
// event loop does or does not take it.
struct EndCase {
    const char* what;  // also the case's name
    bool loop_takes;   // the event loop reads the pipe and says so
    int loop_exit;     // then ends with this code, after loop_delay_ms
    int loop_delay_ms;
    int code;                   // the process's exit code
    int at_least_ms;            // it ends no sooner than this after the signal
    int progress_every_ms = 0;  // meanwhile its ending tells it moves on, this often
    const char* said = "";      // a part of what it says on the error stream; "": nothing
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class EndSignalWatch : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndSignalWatch, EndsTheProcess) {
    const EndCase c = GetParam();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(said[0]);
        ::dup2(said[1], STDERR_FILENO);
        std::string error;
        const int fd = catch_end_signals(error);
        if (fd < 0) ::_exit(90);
        const char one = 1;
        if (::write(ready[1], &one, 1) != 1) ::_exit(91);
        if (c.loop_takes) {
            pollfd p{fd, POLLIN, 0};
            while (::poll(&p, 1, -1) <= 0) {
            }
            end_signal_taken();
            const auto done = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.loop_delay_ms);
            while (c.progress_every_ms > 0 && std::chrono::steady_clock::now() < done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.progress_every_ms));
                ending_goes_on("writing its files");
            }
            std::this_thread::sleep_until(done);
            ::_exit(c.loop_exit);
        }
        // A main thread held for ever (a library waiting on a silent peer).
        for (;;) ::pause();
    }
    ::close(ready[1]);
    ::close(said[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    pid_t got = 0;
    while ((got = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    if (got == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << c.what << ": still running " << took.count() << " ms after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.what;
    // How much later than its time it ends depends on the machine's load;
    // the twenty seconds above bound it.
    EXPECT_GE(took.count(), c.at_least_ms) << c.what;
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(said[0]);
    if (*c.said == '\0')
        EXPECT_EQ(text, "") << c.what;
    else
        EXPECT_NE(text.find(c.said), std::string::npos) << c.what << ": " << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndSignalWatch,
    ::testing::Values(
        // Held: ended by the watch with code 0, after the second the loop had.
        EndCase{"HeldMainThread", false, 0, 0, 0, 900, 0,
                "after the signal to end, its main thread held elsewhere"},
        // Taken: the program's own end, its code and its time, stand.
        EndCase{"LoopThatEndsByItself", true, 7, 1500, 7, 1400},
        // Taken, and then stuck in its end: ended by the watch three seconds after the signal.
        EndCase{"LoopStuckInItsEnd", true, 7, 60000, 0, 2900, 0, "with no progress for 3 s while ending"},
        // Taken, and its end moves on (a slow disk's writes): it has the time it takes.
        EndCase{"LoopWhoseEndMovesOn", true, 7, 6000, 7, 5900, 1000},
        // Moving on for ever: ended by the watch ten seconds after the signal.
        EndCase{"LoopWhoseEndNeverEnds", true, 7, 60000, 0, 9900, 1000, "still writing its files"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace wempo::platform
