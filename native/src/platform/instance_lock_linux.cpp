#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/instance_lock.h"

namespace wempo::platform {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::system_category().message(err); }

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Empty when no user but root and this one can change `above` or any folder
// above it, so that the names in it stay as checked; else why not.
std::string check_folders_above(const fs::path& above, const fs::path& folder) {
    for (fs::path at = above;; at = at.parent_path()) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0)
            return "cannot read the folder " + at.string() + " above " + folder.string() + ": " +
                   errno_text(errno);
        // Resolved a moment ago: a link here now was put in since.
        if (!S_ISDIR(st.st_mode)) return at.string() + " above " + folder.string() + " is not a folder";
        if (st.st_uid != 0 && st.st_uid != ::geteuid())
            return "the folder " + at.string() + " above " + folder.string() + " belongs to user id " +
                   std::to_string(st.st_uid) + ", neither to root nor to this user";
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
            return "the folder " + at.string() + " above " + folder.string() + " has mode " +
                   mode_text(st.st_mode) + ": other users may change it";
        if (at == at.parent_path()) return {};
    }
}

// `at` as the system resolves it (a link among its folders followed, once);
// none when it cannot, errno then says why.
std::optional<fs::path> resolved(const fs::path& at) {
    char* real = ::realpath(at.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    fs::path out(real);
    ::free(real);
    return out;
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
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
    // Asked again and again rather than waited for: the system has no bounded
    // wait for this lock.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{2};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            error_ = "cannot lock " + path.string() + ": " + errno_text(err);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::close(fd);
            error_ = "another start of the program has held the lock " + path.string() + " for " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) +
                     " s (stopped, or held in a debugger?)";
            return;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    handle_ = fd;
}

InstanceLock::~InstanceLock() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

unsigned own_user_id() { return static_cast<unsigned>(::geteuid()); }

PrivateFolder check_private_folder(const std::filesystem::path& given, bool create) {
    PrivateFolder out;
    const fs::path folder = given.lexically_normal();
    if (!folder.is_absolute() || !folder.has_filename() || folder.filename() == "..") {
        out.error = "the folder " + given.string() + " is not a whole absolute path";
        return out;
    }
    if (create) {
        // Nothing is made where this user could not keep it: the nearest
        // folder above that is there, and every one above that, pass the
        // checks first. A start as root with another user's HOME (sudo -E)
        // would otherwise leave folders of root's in that user's cache folder,
        // which the user's own starts then cannot use or write in.
        fs::path there = folder.parent_path();
        struct stat st {};
        while (::stat(there.c_str(), &st) != 0 && errno == ENOENT && there != there.parent_path())
            there = there.parent_path();
        const std::optional<fs::path> existing = resolved(there);
        if (!existing) {
            out.error = "cannot open the folder " + there.string() + " above " + folder.string() + ": " +
                        errno_text(errno);
            return out;
        }
        if (std::string error = check_folders_above(*existing, folder); !error.empty()) {
            out.error = std::move(error);
            return out;
        }
        std::error_code ignored;
        // The folders above are the user's usual ones (the cache folder);
        // only the last is the program's own. A failure shows below.
        std::filesystem::create_directories(folder.parent_path(), ignored);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            out.error = "cannot make the folder " + folder.string() + ": " + errno_text(errno);
            return out;
        }
    }
    // The folders above as the system resolves them: a link among them is
    // followed here, once, and the folder is used by the path it led to.
    const std::optional<fs::path> above = resolved(folder.parent_path());
    if (!above) {
        out.error = "cannot open the folder " + folder.string() + ": " + errno_text(errno);
        return out;
    }
    if (std::string error = check_folders_above(*above, folder); !error.empty()) {
        out.error = std::move(error);
        return out;
    }
    const fs::path place = *above / folder.filename();
    // Opened without following a link, so the folder checked is the folder
    // used: a link could be turned elsewhere after the check.
    const int fd = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        out.error = "cannot open the folder " + folder.string() + ": " + errno_text(errno);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.error = "cannot read the folder " + folder.string() + ": " + errno_text(errno);
    } else if (st.st_uid != ::geteuid()) {
        out.error = "the folder " + folder.string() + " belongs to user id " + std::to_string(st.st_uid) +
                    ", not to this user";
    } else if ((st.st_mode & 07777) != 0700 && !(create && ::fchmod(fd, 0700) == 0)) {
        out.error = "the folder " + folder.string() + " has mode " + mode_text(st.st_mode) + ", not 0700";
    }
    ::close(fd);
    if (out.error.empty()) out.path = place;
    return out;
}

std::optional<unsigned> peer_user_id(int socket_fd) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

Listener listener_at(const std::filesystem::path& path) {
    Listener listener;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) return listener;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    // Not waiting: a listener whose queue is full is left to the start's own
    // look for a running copy.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return listener;
    int rc = 0;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        listener.answers = true;
        listener.user = peer_user_id(fd);
    }
    ::close(fd);
    return listener;
}

std::string foreign_listener_text(const std::string& socket, std::optional<unsigned> user) {
    return "the program listening at " + socket + " runs as " +
           (user ? "user id " + std::to_string(*user) : std::string("an unknown user")) +
           ", not as this user: nothing was handed to it";
}

}  // namespace wempo::platform
