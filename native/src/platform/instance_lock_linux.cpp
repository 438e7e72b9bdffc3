#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace wempo::platform
