// The signals that ask the program to end reach its event loop as a byte on
// a pipe, instead of ending the process on the spot.
#include <gtest/gtest.h>
#include <signal.h>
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

}  // namespace
}  // namespace wempo::platform
