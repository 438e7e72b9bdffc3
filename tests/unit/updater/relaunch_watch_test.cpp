// The old program watching the new copy it started after an update: the copy
// is a real child process (a shell), the trees are real folders.
#include "updater/relaunch_watch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "temp_folder.h"
#include "updater/install_tree.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_bytes;
using testing::write_bytes;

// Fixture for each watch test: a fresh temp folder holds two sibling trees, root_ with a bin/wempo
// of "new program" and kept_ with "old program", so a test can tell which tree ended up installed
// by reading that one file.
class RelaunchWatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Just after a swap: the new tree in place, the old one kept beside it.
        parent_ = fs::canonical(dir_.path());
        root_ = parent_ / "wempo";
        kept_ = parent_ / ".wempo-kept-wempo-Ab12Cd";
        // Both trees get the same layout, and only the bytes of bin/wempo differ between them.
        for (const auto& [tree, text] : {std::pair{root_, "new program"}, std::pair{kept_, "old program"}}) {
            fs::create_directories(tree / "bin");
            write_bytes(tree / "bin" / "wempo", text);
        }
    }

    // The new copy: a shell running `script`.
    long long start_copy(const std::string& script) {
        platform::HeldProgram held;
        // An empty string from start_held means the shell started; its pid is a child of this test
        // process, which the tests below rely on when they ask whether it still exists.
        EXPECT_EQ(platform::start_held("/bin/sh", {"-c", script}, held), "");
        platform::release_held(held);
        return held.pid;
    }

    // The plan passed on is the copy's pid, both trees and the arguments to relaunch with. The
    // starter runs nothing: it records "path first-argument contents" and returns an empty string
    // for success. After a rollback the record reads ".../wempo/bin/wempo --autostart old
    // program", which is the old program at the new root's path.
    WatchResult watch(long long pid, std::chrono::milliseconds limit) {
        return watch_new_copy(
            {pid, root_, kept_, {"--autostart"}}, limit,
            [this](const fs::path& program, const std::vector<std::string>& args) {
                // at(0) throws when no argument is passed, so a relaunch without "--autostart"
                // fails the test instead of reading past the end.
                started_.push_back(program.string() + " " + args.at(0) + " " + read_bytes(program));
                return std::string();
            });
    }

    // The sorted names in the parent folder. A finished watch should leave only "wempo", with no
    // kept or renamed tree beside it.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(parent_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    testing::TempFolder dir_;
    fs::path parent_, root_, kept_;
    std::vector<std::string> started_;
};

// The copy exits with code 1 at once. The watch must report the code, move the old tree back under
// root_, leave no kept tree and start the old program exactly once with the same arguments.
TEST_F(RelaunchWatch, ANewCopyThatEndsAtOnceIsRolledBackAndTheOldVersionStarted) {
    const auto r = watch(start_copy("exit 1"), 10s);
    EXPECT_EQ(r.outcome, WatchOutcome::RolledBack);
    EXPECT_NE(r.text.find("exit code 1"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("the previous version is back"), std::string::npos) << r.text;
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "old program");
    EXPECT_EQ(names(), std::vector<std::string>{"wempo"});
    EXPECT_EQ(started_,
              std::vector<std::string>{(root_ / "bin" / "wempo").string() + " --autostart old program"});
}

// "sleep 30" never claims the kept tree. With a 300 ms limit the watch has to end the copy itself,
// and the 5 s bound shows it did not wait for the sleep to finish.
TEST_F(RelaunchWatch, ANewCopyThatShowsNothingInTimeIsEndedAndRolledBack) {
    const long long pid = start_copy("sleep 30");
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = watch(pid, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_EQ(r.outcome, WatchOutcome::RolledBack);
    EXPECT_NE(r.text.find("did not show its page within"), std::string::npos) << r.text;
    // Signal 0 only tests whether the pid exists. A result of -1 means the copy was both killed
    // and reaped, since an unreaped child would still answer.
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), -1) << "the new copy is ended and reaped";
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "old program");
    EXPECT_EQ(started_.size(), 1u);
}

TEST_F(RelaunchWatch, ACopyThatClaimsTheKeptTreeEndsTheWatchAndStaysInstalled) {
    const long long pid = start_copy("sleep 30");
    // The watch runs on another thread so that, after 200 ms, this thread can do what a copy does
    // once its page loads: confirm root_ and remove the trees it returns.
    auto watching = std::async(std::launch::async, [&] { return watch(pid, 20s); });
    std::this_thread::sleep_for(200ms);
    // What the new copy does once its page has loaded.
    remove_trees(confirm_tree(root_));
    const auto r = watching.get();
    EXPECT_EQ(r.outcome, WatchOutcome::Confirmed);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(kill(static_cast<pid_t>(pid), 0), 0) << "the new copy runs on";
    // The copy is still running, so the test ends it itself. The negative pid sends SIGKILL to the
    // process group with that id, and waitpid reaps the child.
    kill(-static_cast<pid_t>(pid), SIGKILL);
    waitpid(static_cast<pid_t>(pid), nullptr, 0);
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
    EXPECT_EQ(names(), std::vector<std::string>{"wempo"});
    EXPECT_TRUE(started_.empty());
}

// The shell renames the kept tree to a ".wempo-done-" name before exiting 0. The watch treats that
// as a claim, not a failed start, even though the copy has ended.
TEST_F(RelaunchWatch, ACopyThatClaimsAndThenEndsIsANormalEnd) {
    // Claimed (as the page does) and quit right away: nothing is rolled back.
    const auto r = watch(start_copy("mv '" + kept_.string() + "' '" +
                                    (parent_ / ".wempo-done-wempo-Ab12Cd").string() + "' && exit 0"),
                         10s);
    EXPECT_EQ(r.outcome, WatchOutcome::Confirmed);
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
    EXPECT_TRUE(started_.empty());
}

TEST_F(RelaunchWatch, AProcessThatIsNotOurChildIsNotWatched) {
    // The test's parent is never a child of the test process, so the watch must refuse it and
    // touch neither tree.
    const auto r = watch(getppid(), 10s);
    EXPECT_EQ(r.outcome, WatchOutcome::NotOurs);
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
    EXPECT_EQ(read_bytes(kept_ / "bin" / "wempo"), "old program");
    EXPECT_TRUE(started_.empty());
}

TEST(RelaunchWatchArguments, AreReadBackOnlyWhenWhole) {
    // The texts vector is a parameter that lives until read returns, so the c_str pointers stored
    // in argv stay valid for the whole call.
    auto read = [](std::vector<std::string> texts) {
        std::vector<const char*> argv;
        for (const auto& t : texts) argv.push_back(t.c_str());
        return read_watch_arguments(static_cast<int>(argv.size()), argv.data());
    };
    // The layout is program, "--update-watch", pid, root, kept, lock and "--", followed by the
    // arguments to pass on. Arguments containing spaces stay whole.
    const auto plan = read({"wempo", "--update-watch", "4242", "/opt/wempo", "/opt/.wempo-kept-wempo-Ab12Cd",
                            "7", "--", "--autostart", "two words"});
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->pid, 4242);
    EXPECT_EQ(plan->root, "/opt/wempo");
    EXPECT_EQ(plan->kept, "/opt/.wempo-kept-wempo-Ab12Cd");
    EXPECT_EQ(plan->lock, 7);
    EXPECT_EQ(plan->arguments, (std::vector<std::string>{"--autostart", "two words"}));
    // A lock of -1 is accepted, and nothing after "--" gives an empty argument list.
    const auto unlocked = read({"wempo", "--update-watch", "42", "/opt/wempo", "/opt/.k", "-1", "--"});
    ASSERT_TRUE(unlocked.has_value());
    EXPECT_EQ(unlocked->lock, -1);
    EXPECT_TRUE(unlocked->arguments.empty());
    EXPECT_FALSE(read({"wempo"}));
    EXPECT_FALSE(read({"wempo", "--autostart"}));
    // Each of these is refused: a pid with trailing characters, a pid of 0, relative paths, a kept
    // tree outside root's parent folder, and a missing "--".
    EXPECT_FALSE(read({"wempo", "--update-watch", "42x", "/opt/wempo", "/opt/.k", "-1", "--"}));
    EXPECT_FALSE(read({"wempo", "--update-watch", "0", "/opt/wempo", "/opt/.k", "-1", "--"}));
    EXPECT_FALSE(read({"wempo", "--update-watch", "42", "opt/wempo", "opt/.k", "-1", "--"}));
    EXPECT_FALSE(read({"wempo", "--update-watch", "42", "/opt/wempo", "/elsewhere/.k", "-1", "--"}));
    EXPECT_FALSE(read({"wempo", "--update-watch", "42", "/opt/wempo", "/opt/.k", "-1", "--autostart"}));
    // A lock is a descriptor of its own, never one of the standard three.
    EXPECT_FALSE(read({"wempo", "--update-watch", "42", "/opt/wempo", "/opt/.k", "1", "--"}));
    // A lock with trailing characters is refused, and so is a missing lock field, where "--" lands
    // in the lock's place.
    EXPECT_FALSE(read({"wempo", "--update-watch", "42", "/opt/wempo", "/opt/.k", "3x", "--"}));
    EXPECT_FALSE(read({"wempo", "--update-watch", "42", "/opt/wempo", "/opt/.k", "--"}));
}

}  // namespace
}  // namespace wempo::updater
