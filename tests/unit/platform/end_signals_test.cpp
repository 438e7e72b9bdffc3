// The signals that ask the program to end reach its event loop as a byte on
// a pipe, instead of ending the process on the spot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace wempo::platform
