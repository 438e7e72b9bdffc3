#pragma once
// The operating system's side of the single instance. A lock that one start
// of the program holds while it asks whether another copy runs and, finding
// none, begins to answer for the user itself; so two starts can never both
// find nobody. The lock file is the user's alone, and the system lets go of
// the lock when its holder ends, however it ends. On Linux also the private
// folder both live in, and who listens on the socket.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace wempo::platform {

class InstanceLock {
public:
    // Waits until this process holds the lock at `path`.
    explicit InstanceLock(const std::filesystem::path& path);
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
// Where the single-instance socket and its lock may live: a folder that only
// this user can reach, never a shared one (another user could make the names
// there first, and receive the starts or block them). Empty when `folder` is
// a folder (not a link) that this user owns with mode 0700, else why it is
// not. With `create`, a missing folder is made 0700 (with the folders above
// it), and one of this user's own with another mode is given 0700: it is
// the program's own.
std::string check_private_folder(const std::filesystem::path& folder, bool create);

// The user id of the process at the other end of a connected local socket
// (the one that listens, seen from the one that connected); none when the
// system cannot tell.
std::optional<unsigned> peer_user_id(int socket_fd);

// This process's user id as the two checks above compare it.
unsigned own_user_id();
#endif

}  // namespace wempo::platform
