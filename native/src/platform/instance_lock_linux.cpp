#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/instance_lock.h"

namespace wempo::platform {

namespace {

std::string errno_text(int err) { return std::system_category().message(err); }

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& path) {
    // Never through a link, and only a plain file of our own: in a shared
    // folder someone else could have put one there first.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = "cannot open the lock file " + path.string() + ": " + errno_text(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        error_ = "the lock file " + path.string() + " is not a file of this user's own";
        return;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        error_ = "cannot lock " + path.string() + ": " + errno_text(err);
        return;
    }
    handle_ = fd;
}

InstanceLock::~InstanceLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

unsigned own_user_id() { return static_cast<unsigned>(::geteuid()); }

std::string check_private_folder(const std::filesystem::path& folder, bool create) {
    if (create) {
        std::error_code ignored;
        // The folders above are the user's usual ones (the cache folder);
        // only the last is the program's own. A failure shows below.
        std::filesystem::create_directories(folder.parent_path(), ignored);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot make the folder " + folder.string() + ": " + errno_text(errno);
    }
    // Opened without following a link, so the folder checked is the folder
    // used: a link could be turned elsewhere after the check.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "cannot open the folder " + folder.string() + ": " + errno_text(errno);
    struct stat st {};
    std::string error;
    if (::fstat(fd, &st) != 0) {
        error = "cannot read the folder " + folder.string() + ": " + errno_text(errno);
    } else if (st.st_uid != ::geteuid()) {
        error = "the folder " + folder.string() + " belongs to user id " + std::to_string(st.st_uid) +
                ", not to this user";
    } else if ((st.st_mode & 07777) != 0700 && !(create && ::fchmod(fd, 0700) == 0)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = "the folder " + folder.string() + " has mode " + mode + ", not 0700";
    }
    ::close(fd);
    return error;
}

std::optional<unsigned> peer_user_id(int socket_fd) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

}  // namespace wempo::platform
