#pragma once
// A start of an install tree still marked unconfirmed (install_tree.h) is
// watched the way the restart after an update is, whoever starts it (the
// login, a menu, a terminal): this process starts the copy that runs and
// watches it (relaunch_watch.h), so a new version that ends or hangs before
// its page shows is given up, the old tree exchanged back and the old version
// started.
//
// A watch holds a lock on the marker for as long as it runs: a record lock,
// which the system ties to the watching process and keeps across its exec
// (the old program becoming the watcher). The copy a watch started finds its
// own parent holding the lock and runs; any other start waits until the watch
// is over, so it does not race the watched copy for the single instance, and
// then looks again.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "updater/relaunch_watch.h"

namespace wempo::updater {

// As long as a watch can last, and a little more.
inline constexpr std::chrono::milliseconds kWaitForWatch = kNewCopyTimeLimit + std::chrono::seconds(10);

struct StartCheck {
    bool watch = false;
    std::filesystem::path root;  // the tree
    std::filesystem::path kept;  // the tree its marker names
    int lock = -1;               // the marker, locked for this start's watch
};

// What this start of the program at `executable` (the path it was started
// from, read at start) must do: run, or watch a copy of itself. A marker that
// names no kept tree any more (a confirmation cut short) is dropped here.
StartCheck check_start(const std::filesystem::path& executable,
                       std::chrono::milliseconds wait_for_watch = kWaitForWatch);

// Locks root's marker for a watch; the descriptor (close-on-exec), or -1 when
// the tree is not marked or another watch holds it.
int lock_marker(const std::filesystem::path& root);

// Starts `executable` with `arguments` as the copy that runs, watches it for
// `limit` and ends the watch with a line on the error stream when the copy
// was given up; the exit code. `start` starts the version that is in place
// after a rollback.
int watch_this_start(const StartCheck& check, const std::filesystem::path& executable,
                     const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                     const StartProgram& start);

}  // namespace wempo::updater
#endif
