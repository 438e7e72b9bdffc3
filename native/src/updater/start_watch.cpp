#include "updater/start_watch.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "platform/platform.h"
#include "updater/install_tree.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
constexpr auto kPoll = std::chrono::milliseconds(100);
// A kept tree's name, with room to spare.
constexpr std::size_t kMarkerBytes = 256;

int open_marker(const fs::path& root) {
    const int fd = open((root / kUnconfirmedMarker).c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Only a file of this user's own marks the tree: nobody else's can make
    // a start roll back.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

flock whole_file(short type) {
    flock lk{};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    return lk;
}

bool take_lock(int fd) {
    flock lk = whole_file(F_WRLCK);
    return fcntl(fd, F_SETLK, &lk) == 0;
}

// Who holds the lock on the marker; 0 when nobody does.
long long lock_holder(int fd) {
    flock lk = whole_file(F_WRLCK);
    if (fcntl(fd, F_GETLK, &lk) != 0 || lk.l_type == F_UNLCK) return 0;
    return lk.l_pid;
}

// The kept tree the marker names, when it is one of root's.
fs::path kept_tree_named(int fd, const fs::path& root) {
    std::string text(kMarkerBytes, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    if (n <= 0) return {};
    text.resize(static_cast<std::size_t>(n));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty() || text.find('/') != std::string::npos || text.find('\0') != std::string::npos)
        return {};
    const fs::path kept = root.parent_path() / text;
    return is_kept_tree_of(root, kept) ? kept : fs::path();
}

}  // namespace

StartCheck check_start(const fs::path& executable, std::chrono::milliseconds wait_for_watch) {
    const InstallTarget target = find_install_target(executable);
    if (!target.ok) return {};
    const fs::path& root = target.root;
    const auto deadline = std::chrono::steady_clock::now() + wait_for_watch;
    for (;;) {
        const int fd = open_marker(root);
        if (fd < 0) return {};  // confirmed
        if (take_lock(fd)) {
            struct stat st {};
            if (fstat(fd, &st) != 0 || st.st_nlink == 0) {
                // Dropped by a confirmation between the open and the lock.
                close(fd);
                continue;
            }
            StartCheck check{true, root, kept_tree_named(fd, root), fd};
            if (!check.kept.empty()) return check;
            // Nothing to go back to: the tree was confirmed and the marker
            // outlived it (a power cut), or it names what it may not.
            drop_marker(root);
            close(fd);
            return {};
        }
        const long long holder = lock_holder(fd);
        close(fd);  // this process holds no lock on it: closing drops none
        // The copy a watch started: its parent watches it.
        if (holder != 0 && holder == static_cast<long long>(getppid())) return {};
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(kPoll);
    }
}

int lock_marker(const fs::path& root) {
    const int fd = open_marker(root);
    if (fd < 0) return -1;
    if (!take_lock(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

int watch_this_start(const StartCheck& check, const fs::path& executable,
                     const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                     const StartProgram& start) {
    const WatchPlan plan{0, check.root, check.kept, arguments, check.lock};
    platform::HeldProgram held;
    const std::string error = platform::start_held(executable, arguments, held);
    WatchResult r;
    if (error.empty()) {
        platform::release_held(held);
        WatchPlan watched = plan;
        watched.pid = held.pid;
        r = watch_new_copy(watched, limit, start);
    } else {
        // Not even started: as if it had ended at once.
        r = give_up(plan, "the new version did not start (" + error + ")", true, start);
    }
    if (!r.text.empty()) std::fprintf(stderr, "%s\n", r.text.c_str());
    if (check.lock >= 0) close(check.lock);
    return r.outcome == WatchOutcome::Failed || r.outcome == WatchOutcome::NotOurs ? 1 : 0;
}

}  // namespace wempo::updater
#endif
