// A start of a tree swapped in and not yet confirmed, whoever makes it: the
// trees are real folders, the programs in them shell scripts, and the starts
// real processes.
#include "updater/start_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"
#include "updater/install_tree.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_bytes;
using testing::write_bytes;

class StartWatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Just after a swap: the new tree in place and marked, the old one kept.
        parent_ = fs::canonical(dir_.path());
        root_ = parent_ / "wempo";
        kept_ = parent_ / ".wempo-kept-wempo-Ab12Cd";
        program("#!/bin/sh\nexit 0\n");
        fs::create_directories(kept_ / "bin");
        write_bytes(kept_ / "bin" / "wempo", "old program");
        mark(kept_.filename().string() + "\n");
    }

    void program(const std::string& script) {
        fs::create_directories(root_ / "bin");
        write_bytes(exe(), script);
        chmod(exe().c_str(), 0755);
    }
    void mark(const std::string& text) { write_bytes(root_ / kUnconfirmedMarker, text); }
    fs::path exe() const { return root_ / "bin" / "wempo"; }
    bool marked() const { return fs::exists(fs::symlink_status(root_ / kUnconfirmedMarker)); }

    int watch(std::chrono::milliseconds limit) {
        StartCheck check = check_start(exe(), 0ms);
        EXPECT_TRUE(check.watch);
        if (!check.watch) return -1;
        return watch_this_start(
            check, exe(), {"--autostart"}, limit,
            [this](const fs::path& program, const std::vector<std::string>& args) {
                started_.push_back(program.string() + " " + args.at(0) + " " + read_bytes(program));
                return std::string();
            });
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(parent_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    testing::TempFolder dir_;
    fs::path parent_, root_, kept_;
    std::vector<std::string> started_;
};

// Runs check_start in a child process (a grandchild with `grandchild`): 0
// when it said to run, 1 when to watch; 10 more when it waited for `wait`.
int check_in_child(const fs::path& exe, std::chrono::milliseconds wait, bool grandchild) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (grandchild) {
            const pid_t inner = fork();
            if (inner != 0) {
                int status = 0;
                waitpid(inner, &status, 0);
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        const StartCheck check = check_start(exe, wait);
        const bool waited = std::chrono::steady_clock::now() - t0 >= wait - 50ms && wait > 0ms;
        _exit((check.watch ? 1 : 0) + (waited ? 10 : 0));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(StartWatch, AConfirmedTreeStartsUnwatched) {
    fs::remove(root_ / kUnconfirmedMarker);
    EXPECT_FALSE(check_start(exe(), 0ms).watch);
    // A marker is a file of this user's own, not a link to one.
    write_bytes(parent_ / "elsewhere", kept_.filename().string() + "\n");
    fs::create_symlink(parent_ / "elsewhere", root_ / kUnconfirmedMarker);
    EXPECT_FALSE(check_start(exe(), 0ms).watch);
    EXPECT_EQ(read_bytes(parent_ / "elsewhere"), kept_.filename().string() + "\n");
}

TEST_F(StartWatch, AMarkedTreeIsWatchedUnderALockThatItsOwnCopyFindsAndOthersWaitFor) {
    StartCheck check = check_start(exe(), 0ms);
    ASSERT_TRUE(check.watch);
    EXPECT_EQ(check.root, root_);
    EXPECT_EQ(check.kept, kept_);
    ASSERT_GE(check.lock, 0);
    // The copy this watch starts runs at once; a start of anyone else waits
    // for the watch, and runs when it outlasts the wait.
    EXPECT_EQ(check_in_child(exe(), 0ms, false), 0);
    EXPECT_EQ(check_in_child(exe(), 300ms, true), 10);
    // Once the watch is over, the next start (the tree still marked) watches.
    close(check.lock);
    EXPECT_EQ(check_in_child(exe(), 0ms, true), 1);
    EXPECT_TRUE(marked());
}

TEST_F(StartWatch, AMarkerThatNamesNoKeptTreeIsDroppedAndTheStartRuns) {
    fs::create_directories(parent_ / "wempo2");
    fs::create_directory_symlink(kept_, parent_ / ".wempo-kept-wempo-L1nk00");
    const std::string rows[] = {
        ".wempo-kept-wempo-Zz9Zz9\n",  // claimed and removed, the marker left by a power cut
        "../wempo2\n",
        "wempo2\n",
        ".wempo-kept-wempo2-Ab12Cd\n",
        ".wempo-kept-wempo-L1nk00\n",  // a link to a kept tree
        "\n",
        "",
    };
    for (const std::string& text : rows) {
        SCOPED_TRACE(text);
        mark(text);
        EXPECT_FALSE(check_start(exe(), 0ms).watch);
        EXPECT_FALSE(marked());
        EXPECT_EQ(read_bytes(kept_ / "bin" / "wempo"), "old program");
    }
}

TEST_F(StartWatch, AWatchedStartWhoseCopyEndsAtOnceIsRolledBack) {
    program("#!/bin/sh\nexit 3\n");
    ::testing::internal::CaptureStderr();
    const int code = watch(10s);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said,
              "the new version did not start (it ended with exit code 3); the previous version is back\n");
    EXPECT_EQ(read_bytes(exe()), "old program");
    EXPECT_EQ(names(), std::vector<std::string>{"wempo"});
    EXPECT_EQ(started_, std::vector<std::string>{exe().string() + " --autostart old program"});
}

TEST_F(StartWatch, AWatchedStartWhoseCopyShowsItsPageStaysAndTheWatchEnds) {
    const fs::path pid_file = parent_ / "copy.pid";
    // What the copy does once its page has loaded: it claims the kept tree.
    program("#!/bin/sh\necho $$ > '" + pid_file.string() + "'\nsleep 0.2\nmv '" + kept_.string() + "' '" +
            (parent_ / ".wempo-done-wempo-Ab12Cd").string() + "'\nexec sleep 30\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(watch(20s), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const pid_t copy = static_cast<pid_t>(std::stoll(read_bytes(pid_file)));
    EXPECT_EQ(kill(copy, 0), 0) << "the copy runs on";
    kill(-copy, SIGKILL);
    waitpid(copy, nullptr, 0);
    EXPECT_EQ(read_bytes(exe()).rfind("#!/bin/sh", 0), 0u) << "the new tree stays";
    EXPECT_TRUE(started_.empty());
}

}  // namespace
}  // namespace wempo::updater
