// The scheduler thread's wait for a start must not hold up the end of the
// process: Qt ends the program with exit() when its display goes, and the
// exit handlers run while that thread still waits.
#include "engine/start_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/state.h"

namespace wempo {
namespace {

TEST(StartSignal, ExitEndsTheProcessWhileAThreadWaitsForAStart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Reminders stopped, as after a plain start: the thread waits for ever.
        auto state = make_default_state();
        state->active->store(false);
        std::thread([state] { wait_until_started(*state); }).detach();
        while (!waiting_for_start()) std::this_thread::yield();
        std::exit(3);
    }
    // Waited for, up to a bound: a process held in its exit handlers never ends.
    int status = 0;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the process did not end within 20 s of exit()";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace wempo
