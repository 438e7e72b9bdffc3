/*
 * Turns the old program into a watcher of the new copy it started, and decides how the update
 * ends. become_watcher executes the running program's own file again with a command line that
 * read_watch_arguments parses back into a WatchPlan. run_watcher then closes the inherited
 * descriptors other than the lock, resets the signal state and calls watch_new_copy. That polls
 * until the kept tree's name is gone (claimed), the child ends, or the limit passes. In the last
 * two cases give_up exchanges the trees back through restore_kept_tree and starts a program
 * through the StartProgram callback.
 */
#include "updater/relaunch_watch.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "updater/install_tree.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
// become_watcher writes this as argv[1] and read_watch_arguments requires it there, so the two
// must agree.
constexpr std::string_view kWatchSwitch = "--update-watch";
constexpr auto kPoll = std::chrono::milliseconds(100);

// Looks at the name itself without following a link, so a link left at the kept name still counts
// as present.
bool gone(const fs::path& p) {
    std::error_code ec;
    return !fs::exists(fs::symlink_status(p, ec));
}

// For example, a normal exit with 3 gives "it ended with exit code 3", and a kill by signal 9
// gives "it ended by signal 9".
std::string how_it_ended(int status) {
    if (WIFEXITED(status)) return "it ended with exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "it ended by signal " + std::to_string(WTERMSIG(status));
    return "it ended";
}

}  // namespace

WatchResult watch_new_copy(const WatchPlan& plan, std::chrono::milliseconds limit,
                           const StartProgram& start) {
    const pid_t pid = static_cast<pid_t>(plan.pid);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool ended = false;
    for (;;) {
        // The claim is checked before the child's state in each round, so a copy that claimed the
        // tree and then ended before this poll still counts as confirmed.
        if (gone(plan.kept)) return {WatchOutcome::Confirmed, {}};
        // With WNOHANG this returns 0 while the child runs, and reaps it once it has ended.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            break;
        }
        // ECHILD means pid is no child of this process, so nothing is killed or restored.
        if (r < 0 && errno == ECHILD) return {WatchOutcome::NotOurs, "the new copy is not ours to watch"};
        // The deadline is checked after each wait, so a 60 s limit means about 600 rounds of 100
        // ms plus the time the checks take.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPoll);
    }
    std::string why;
    if (ended) {
        why = "the new version did not start (" + how_it_ended(status) + ")";
    } else {
        // Its session is its own: its web engine's processes go with it.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        // Blocks until the killed copy is reaped, retrying when a signal interrupts the wait, so
        // it is gone before the trees are exchanged beneath it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The limit is truncated to whole seconds, so 60000 ms gives "60 s".
        why = "the new version did not show its page within " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
    }
    return give_up(plan, why, ended, start);
}

WatchResult give_up(const WatchPlan& plan, const std::string& why, bool ended, const StartProgram& start) {
    // After Restored this path holds the old version. After AlreadyClaimed it still holds the new
    // one.
    const fs::path program = plan.root / "bin" / "wempo";
    std::string error;
    switch (restore_kept_tree(plan.kept, plan.root, error)) {
        case Restore::AlreadyClaimed:
            // It showed its page after all: ended on its own it is a normal
            // end; given up, the new version is started again.
            if (ended) return {WatchOutcome::Confirmed, {}};
            // The copy was killed after it had claimed the tree, so the new version is started
            // again rather than rolled back.
            error = start(program, plan.arguments);
            if (!error.empty())
                return {WatchOutcome::Failed, "the new version could not be started again: " + error};
            return {WatchOutcome::Restarted,
                    "the new version was slow to show its page; it was started again"};
        case Restore::Failed:
            // error holds restore_kept_tree's reason, appended to why the copy was given up.
            return {WatchOutcome::Failed, why + ", and the previous version could not be put back: " + error};
        case Restore::Restored:
            break;
    }
    error = start(program, plan.arguments);
    if (!error.empty())
        return {WatchOutcome::Failed, why + "; the previous version is back but did not start: " + error};
    return {WatchOutcome::RolledBack, why + "; the previous version is back"};
}

std::string become_watcher(const WatchPlan& plan) {
    // Positions 1 to 6 (switch, pid, root, kept, lock, "--") are exactly what read_watch_arguments
    // checks; the plan's arguments follow the "--".
    std::vector<std::string> texts = {"wempo",
                                      std::string(kWatchSwitch),
                                      std::to_string(plan.pid),
                                      plan.root.string(),
                                      plan.kept.string(),
                                      std::to_string(plan.lock),
                                      "--"};
    texts.insert(texts.end(), plan.arguments.begin(), plan.arguments.end());
    std::vector<char*> argv;
    // argv points into the buffers of texts, which must stay alive until execve.
    for (auto& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    // What the program was started with, which the watcher hands on to the
    // new version: not what the old one set for itself.
    std::vector<std::string> environment = platform::start_environment();
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The lock goes on with this process only while its descriptor stays open.
    if (plan.lock >= 0) fcntl(plan.lock, F_SETFD, 0);
    // The running program's own file, wherever the swap has moved it.
    execve("/proc/self/exe", argv.data(), envp.data());
    // errno is saved first, because the fcntl below may change it.
    const int e = errno;
    // The exec failed, so close-on-exec is set again and the lock is not handed to programs
    // started later.
    if (plan.lock >= 0) fcntl(plan.lock, F_SETFD, FD_CLOEXEC);
    return std::string("cannot become the update watcher: ") + std::strerror(e);
}

std::optional<WatchPlan> read_watch_arguments(int argc, const char* const* argv) {
    // Seven fixed words are needed (indices 0 to 6), so argc below 7 is not the watcher's command
    // line.
    if (argc < 7 || argv[1] != kWatchSwitch || std::string_view(argv[6]) != "--") return std::nullopt;
    WatchPlan plan;
    // Accepts only text that is wholly a number: "12x" uses 2 of 3 characters and fails. stoll
    // throws on no digits or overflow, which also gives false.
    auto whole_number = [](const char* text, long long& out) {
        try {
            std::size_t used = 0;
            out = std::stoll(text, &used);
            return used == std::string_view(text).size();
        } catch (const std::exception&) {
            return false;
        }
    };
    long long lock = -1;
    if (!whole_number(argv[2], plan.pid) || plan.pid <= 0) return std::nullopt;
    // The lock is -1 for none, or a descriptor from 3 to 1<<20 (1048576), so the standard streams
    // 0 to 2 are refused.
    if (!whole_number(argv[5], lock) || (lock != -1 && (lock < 3 || lock > 1 << 20))) return std::nullopt;
    plan.lock = static_cast<int>(lock);
    plan.root = argv[3];
    plan.kept = argv[4];
    // kept must sit beside root, so /a/tree with /a/kept passes and /a/tree with /b/kept does not.
    if (!plan.root.is_absolute() || !plan.kept.is_absolute() ||
        plan.kept.parent_path() != plan.root.parent_path())
        return std::nullopt;
    for (int i = 7; i < argc; ++i) plan.arguments.emplace_back(argv[i]);
    return plan;
}

int run_watcher(const WatchPlan& plan, const StartProgram& start) {
    // What the old program left open, ignored or blocked is not the watcher's;
    // only the lock stays (closing any descriptor of its file would drop it).
    if (plan.lock >= 3) {
        // For example, lock 5 closes 3 to 4 here and 6 onward below, keeping only 5.
        if (plan.lock > 3) close_range(3, static_cast<unsigned>(plan.lock) - 1, 0);
        closefrom(plan.lock + 1);
    } else {
        closefrom(3);
    }
    // An ignored SIGCHLD would have children reaped automatically and make waitpid fail with
    // ECHILD; dispositions and the mask survive exec, so both are reset.
    signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const WatchResult r = watch_new_copy(plan, kNewCopyTimeLimit, start);
    if (!r.text.empty()) std::fprintf(stderr, "%s\n", r.text.c_str());
    // Confirmed, RolledBack and Restarted exit with 0; Failed and NotOurs exit with 1.
    return r.outcome == WatchOutcome::Failed || r.outcome == WatchOutcome::NotOurs ? 1 : 0;
}

}  // namespace wempo::updater
#endif
