#pragma once
// After an update the old program, once its web storage is closed, replaces
// its own image by a watcher of the new copy it started (so none of its
// threads can write the data files while the new copy runs): the new copy
// claims the kept old tree when it has shown its page, and the watch ends; a
// new copy that ends first, or has not done so within the limit, is ended,
// the old tree is exchanged back and the old version started again. The
// claim and the exchange both take the kept tree's name in one rename, so
// only one of them happens (see install_tree.h). The watch holds the new
// tree's marker locked (see start_watch.h).
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
namespace wempo::updater {

inline constexpr std::chrono::seconds kNewCopyTimeLimit{60};

struct WatchPlan {
    long long pid = 0;                   // the new copy, a child of this process
    std::filesystem::path root;          // the install tree
    std::filesystem::path kept;          // the old tree beside it
    std::vector<std::string> arguments;  // the old version starts again with these
    int lock = -1;                       // the new tree's marker, locked; -1 for none
};

enum class WatchOutcome {
    Confirmed,   // the new copy claimed the kept tree
    RolledBack,  // the old tree is back and the old version was started
    Restarted,   // claimed just as it was given up: the new version started again
    NotOurs,     // the copy is not a child of this process: nothing was touched
    Failed,
};

struct WatchResult {
    WatchOutcome outcome = WatchOutcome::Failed;
    std::string text;  // what happened, for the error stream; empty when confirmed
};

using StartProgram =
    std::function<std::string(const std::filesystem::path&, const std::vector<std::string>&)>;

// Watches until the kept tree is claimed, the copy ends, or `limit` passes.
WatchResult watch_new_copy(const WatchPlan& plan, std::chrono::milliseconds limit, const StartProgram& start);

// Gives the new copy up, which has ended (`ended`) or was ended for `why`:
// the old tree goes back and the old version is started with the plan's
// arguments.
WatchResult give_up(const WatchPlan& plan, const std::string& why, bool ended, const StartProgram& start);

// Replaces this process's program by itself as the watcher of `plan`; returns
// only when it cannot, with the reason.
std::string become_watcher(const WatchPlan& plan);

// The plan, when this is the watcher's command line (the lock is passed on
// by its number: a record lock stays with the process across its exec).
std::optional<WatchPlan> read_watch_arguments(int argc, const char* const* argv);

// The watcher's whole run, from main: one line on the error stream when the
// new version was given up; the exit code.
int run_watcher(const WatchPlan& plan, const StartProgram& start);

}  // namespace wempo::updater
#endif
