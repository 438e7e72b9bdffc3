// A program started to outlive this one: a restart must not hand the new copy
// the files and sockets the old one still has open, nor tie it to our session.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "temp_folder.h"

namespace wempo::platform {
namespace {

namespace fs = std::filesystem;
using wempo::testing::read_bytes;
using wempo::testing::TempFolder;

// The shell's open descriptors, into $fds, each followed by a space: read by
// the shell itself, since a pipeline's pipes (the shell's own, for a moment
// after each fork) would show to a program that reads them meanwhile. The
// folder's own descriptor, closed once the pattern is expanded, is left out.
#define FDS_OF_THE_SHELL "fds=; for f in /proc/$$/fd/*; do [ -e \"$f\" ] && fds=\"$fds${f##*/} \"; done\n"

// Waits for a file the started program writes last.
std::string wait_for(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(p) ? read_bytes(p) : std::string("(never written)");
}

TEST(StartDetached, PassesArgumentsAndNoOpenFileBeyondTheStandardThree) {
    TempFolder dir;
    // Its open descriptors, whether it leads a session, and its arguments one per line. Given
    // with -c, so that the shell holds no script file open.
    const std::string script =
        "out=\"$1\"; shift\n" FDS_OF_THE_SHELL
        "echo \"$fds\" > \"$out.tmp\"\n"
        "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo leader >> \"$out.tmp\"\n"
        "for a in \"$@\"; do echo \"[$a]\" >> \"$out.tmp\"; done\n"
        "mv \"$out.tmp\" \"$out\"\n";
    // Open without close-on-exec, as a library may leave its descriptors.
    const int leaked = ::open((dir.path() / "held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(leaked, 3);
    const fs::path out = dir.path() / "out";
    const std::string error = start_detached(
        "/bin/sh", {"-c", script, "report", out.string(), "--autostart", "two words", "", "José \"q\""});
    ::close(leaked);
    ASSERT_EQ(error, "");
    EXPECT_EQ(wait_for(out), "0 1 2 \nleader\n[--autostart]\n[two words]\n[]\n[José \"q\"]\n");
}

// What the program sets in its own environment for itself (the X11 GL
// integration turned off, a session bus left out) is not the user's: a
// program it starts gets what it was started with.
TEST(StartDetached, GivesTheEnvironmentThisProgramStartedWith) {
    TempFolder dir;
    setenv("WEMPO_TEST_GIVEN", "given", 1);
    setenv("WEMPO_TEST_CHANGED", "given", 1);
    unsetenv("WEMPO_TEST_SET_HERE");
    keep_start_environment();
    setenv("WEMPO_TEST_CHANGED", "set here", 1);
    setenv("WEMPO_TEST_SET_HERE", "set here", 1);
    unsetenv("WEMPO_TEST_GIVEN");
    const fs::path out = dir.path() / "out";
    const std::string script =
        "printf '%s|%s|%s' \"${WEMPO_TEST_GIVEN-unset}\" \"${WEMPO_TEST_CHANGED-unset}\" "
        "\"${WEMPO_TEST_SET_HERE-unset}\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"";
    ASSERT_EQ(start_detached("/bin/sh", {"-c", script, "report", out.string()}), "");
    EXPECT_EQ(wait_for(out), "given|given|unset");
    unsetenv("WEMPO_TEST_CHANGED");
    unsetenv("WEMPO_TEST_SET_HERE");
}

// A program started again in its own place is the same process, with what
// a fresh start would have: none of the old program's files, no signal
// blocked or ignored on the old program's account, nor its own variables.
TEST(ReplaceProgram, TheSameProcessStartsAfresh) {
    TempFolder dir;
    const fs::path out = dir.path() / "out";
    const std::string script =
        "out=\"$1\"\n" FDS_OF_THE_SHELL
        // Read by the shell itself: a child that read it would catch the shell in the
        // moment it blocks every signal around a fork.
        "{ echo \"pid $$\"; echo \"fds $fds\";\n"
        "  while IFS= read -r line; do case \"$line\" in SigBlk:*|SigIgn:*) echo \"$line\";; esac;\n"
        "  done < /proc/$$/status;\n"
        "  echo \"set after ${WEMPO_TEST_SET_AFTER-unset}\"; } > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        keep_start_environment();
        setenv("WEMPO_TEST_SET_AFTER", "set", 1);
        ::signal(SIGPIPE, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        ::open((dir.path() / "held").c_str(), O_RDWR | O_CREAT, 0600);
        replace_program("/bin/sh", {"-c", script, "again", out.string()});
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = wempo::testing::read_bytes(out);
    EXPECT_NE(said.find("pid " + std::to_string(child) + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find("fds 0 1 2 \n"), std::string::npos) << said;
    EXPECT_NE(said.find("SigBlk:\t0000000000000000\n"), std::string::npos) << said;
    const std::size_t ignored_at = said.find("SigIgn:\t");
    ASSERT_NE(ignored_at, std::string::npos) << said;
    const unsigned long long ignored = std::stoull(said.substr(ignored_at + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << said;
    EXPECT_NE(said.find("set after unset\n"), std::string::npos) << said;
}

TEST(RunAndWait, GivesTheExitCodeOrEndsAProgramThatTakesTooLong) {
    EXPECT_EQ(run_and_wait("/bin/sh", {"-c", "exit 3"}, std::chrono::seconds(20)), 3);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run_and_wait("/bin/sleep", {"60"}, std::chrono::milliseconds(200)), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    TempFolder dir;
    EXPECT_EQ(run_and_wait(dir.path() / "missing", {}, std::chrono::seconds(1)), std::nullopt);
}

TEST(StartDetached, SaysWhenTheProgramCannotStart) {
    TempFolder dir;
    const std::string error = start_detached(dir.path() / "missing", {});
    EXPECT_NE(error.find("cannot start"), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(StartHeld, TheProgramWaitsAtTheGateUntilItIsLetGo) {
    TempFolder dir;
    const fs::path out = dir.path() / "out";
    // Reads its side of the gate to the end, as pass_start_gate waits for it.
    const std::string script = "echo \"$WEMPO_START_GATE\" > \"$1.tmp\"\n" FDS_OF_THE_SHELL
                               "printf '%s' \"$fds\" >> \"$1.tmp\"\n"
                               "cat <&3 >/dev/null\n"
                               "echo released >> \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n";
    HeldProgram held;
    ASSERT_EQ(start_held("/bin/sh", {"-c", script, "gate", out.string()}, held), "");
    EXPECT_GT(held.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(out)) << "ran on before it was let go";
    release_held(held);
    EXPECT_EQ(wait_for(out), "3\n0 1 2 3 released\n");
}

TEST(StartHeld, AProgramThatCannotBeStartedIsKnownAtOnce) {
    TempFolder dir;
    // Marked executable, but neither a program nor a script.
    const fs::path fake = dir.path() / "wempo";
    wempo::testing::write_bytes(fake, std::string("\x7f"
                                                  "ELF but not really",
                                                  20));
    chmod(fake.c_str(), 0755);
    struct Row {
        fs::path program;
        const char* why;
    };
    for (const Row& row : {Row{fake, "Exec format error"}, Row{dir.path() / "missing", "No such file"}}) {
        HeldProgram held;
        const std::string error = start_held(row.program, {}, held);
        EXPECT_NE(error.find(row.why), std::string::npos) << error;
        EXPECT_EQ(held.gate, -1);
    }
}

TEST(StartGate, WaitsForTheOtherSideToCloseAndHandsNothingOn) {
    // The gate's descriptor number is fixed; this process's own is set aside.
    const int saved = dup(3);
    int pair[2];
    ASSERT_EQ(pipe(pair), 0);
    const int ends[2] = {fcntl(pair[0], F_DUPFD, 10), fcntl(pair[1], F_DUPFD, 10)};
    close(pair[0]);
    close(pair[1]);
    ASSERT_EQ(dup2(ends[0], 3), 3);
    close(ends[0]);
    setenv("WEMPO_START_GATE", "3", 1);
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        pass_start_gate();
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(passed.load());
    close(ends[1]);
    waiter.join();
    EXPECT_TRUE(passed.load());
    EXPECT_EQ(getenv("WEMPO_START_GATE"), nullptr) << "not handed on to the web engine's processes";
    EXPECT_EQ(fcntl(3, F_GETFD), -1) << "the gate is closed";
    // Not a gate: a plain start goes on at once.
    TempFolder dir;
    const int plain = ::open((dir.path() / "f").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(dup2(plain, 3), 3);
    close(plain);
    setenv("WEMPO_START_GATE", "3", 1);
    pass_start_gate();
    EXPECT_EQ(getenv("WEMPO_START_GATE"), nullptr);
    close(3);
    if (saved >= 0) {
        dup2(saved, 3);
        close(saved);
    }
}

}  // namespace
}  // namespace wempo::platform
