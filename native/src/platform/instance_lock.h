#pragma once
// The operating system's side of the single instance. A lock that one start
// of the program holds while it asks whether another copy runs and, finding
// none, begins to answer for the user itself; so two starts can never both
// find nobody. The lock file is the user's alone, and the system lets go of
// the lock when its holder ends, however it ends. On Linux also the private
// folder both live in, and who listens on the socket.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace wempo::platform {

// How long a start waits for the lock: a start holds it only while it looks
// for a running copy, a moment. One that holds it for longer is stopped (Ctrl+Z)
// or held in a debugger, and the start says so rather than wait for ever.
inline constexpr std::chrono::seconds kInstanceLockWait{10};

class InstanceLock {
public:
    // Waits until this process holds the lock at `path`, for at most `wait`.
    InstanceLock(const std::filesystem::path& path, std::chrono::milliseconds wait);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Empty when the lock is held, else why it is not.
    const std::string& error() const { return error_; }

private:
    std::intptr_t handle_ = -1;
    std::string error_;
};

#ifndef _WIN32
// A folder for the single-instance socket and its lock, as checked.
struct PrivateFolder {
    // The folder to use, reached through no link: the folders above it as
    // the system resolves them, and the folder itself.
    std::filesystem::path path;
    std::string error;  // why there is none; empty when `path` can be used
};

// Where the single-instance socket and its lock may live: a folder that only
// this user can reach or change, never a shared one (another user could make
// the names there first, or move the folder away and put their own in its
// place, and receive the starts or block them). Usable when `folder` is
// absolute, is a folder (not a link) that this user owns with mode 0700, and
// every folder above it is owned by root or by this user and writable by no
// one else, unless it is sticky (as /tmp is, where nobody else can move or
// remove what is ours). With `create`, a missing folder is made 0700 (with
// the folders above it), and one of this user's own with another mode is
// given 0700: it is the program's own. Nothing is made unless the folders
// that are there already pass those checks: a start as another user (root,
// with this user's HOME) makes nothing in the user's folders.
PrivateFolder check_private_folder(const std::filesystem::path& folder, bool create);

// The user id of the process at the other end of a connected local socket
// (the one that listens, seen from the one that connected); none when the
// system cannot tell.
std::optional<unsigned> peer_user_id(int socket_fd);

// Who listens on the local socket at `path`, asked by connecting to it and
// hanging up at once.
struct Listener {
    bool answers = false;          // a program accepted the connection
    std::optional<unsigned> user;  // its user id, when the system can tell
};
Listener listener_at(const std::filesystem::path& path);

// The line a start gives when the program listening at `socket` runs as
// another user (`user`, or an unknown one): nothing is handed to it.
std::string foreign_listener_text(const std::string& socket, std::optional<unsigned> user);

// This process's user id as the checks above compare it.
unsigned own_user_id();
#endif

}  // namespace wempo::platform
