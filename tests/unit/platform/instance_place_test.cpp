// Where the single-instance socket may live, and who listens on it: another
// user must never receive a start's arguments, nor block the start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/instance_lock.h"
#include "temp_folder.h"

namespace wempo::platform {
namespace {

namespace fs = std::filesystem;
using wempo::testing::TempFolder;

constexpr uid_t kOtherUser = 65534;  // nobody

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(CheckPrivateFolder, OnlyAFolderOfThisUsersOwnWithMode0700) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& place)> arrange;
        bool create;
        std::string error;  // a part of it; empty: usable
        mode_t mode_after;  // 0: no folder there
        bool needs_root = false;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, false, "cannot open the folder", 0},
        {"missing, made with the folders above it", [](const fs::path&) {}, true, "", 0700},
        {"private",
         [](const fs::path& p) {
             fs::create_directories(p);
             ::chmod(p.c_str(), 0700);
         },
         false, "", 0700},
        {"open to others",
         [](const fs::path& p) {
             fs::create_directories(p);
             ::chmod(p.c_str(), 0755);
         },
         false, "has mode 0755, not 0700", 0755},
        {"open to others, the program's own: made private",
         [](const fs::path& p) {
             fs::create_directories(p);
             ::chmod(p.c_str(), 0777);
         },
         true, "", 0700},
        {"another user's",
         [](const fs::path& p) {
             fs::create_directories(p);
             ::chmod(p.c_str(), 0700);
             ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
         },
         true, "belongs to user id 65534, not to this user", 0700, true},
        {"a link to a private folder",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path() / "real");
             ::chmod((p.parent_path() / "real").c_str(), 0700);
             fs::create_symlink(p.parent_path() / "real", p);
         },
         true, "cannot open the folder", 0777},
        {"a file",
         [](const fs::path& p) {
             wempo::testing::write_bytes(p, "x");
             ::chmod(p.c_str(), 0644);
         },
         true, "cannot open the folder", 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        TempFolder root;
        const fs::path place = root.path() / "cache" / "com.drovane.app";
        fs::create_directories(place.parent_path());
        c.arrange(place);
        const std::string error = check_private_folder(place, c.create);
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(mode_of(place), c.mode_after);
    }
}

// Binds a listening socket at `path` as `uid` in a child process, which waits
// until it is killed; its process id, or -1.
pid_t listen_as(uid_t uid, const fs::path& path) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        const char c = 'r';
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool up = pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!up && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

std::optional<unsigned> peer_of_listener_at(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    std::optional<unsigned> peer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) peer = peer_user_id(fd);
    ::close(fd);
    return peer;
}

TEST(PeerUserId, NamesTheUserThatListens) {
    const std::pair<const char*, uid_t> cases[] = {{"this user", ::geteuid()}, {"another user", kOtherUser}};
    for (const auto& [name, uid] : cases) {
        SCOPED_TRACE(name);
        if (uid != ::geteuid() && ::geteuid() != 0) continue;  // only root can listen as another user
        TempFolder root;
        ::chmod(root.path().c_str(), 0777);
        const fs::path path = root.path() / "s.sock";
        const pid_t listener = listen_as(uid, path);
        ASSERT_GT(listener, 0);
        EXPECT_EQ(peer_of_listener_at(path), std::optional<unsigned>(uid));
        EXPECT_EQ(own_user_id(), ::geteuid());
        ::kill(listener, SIGKILL);
        ::waitpid(listener, nullptr, 0);
    }
    EXPECT_EQ(peer_user_id(-1), std::nullopt);
}

}  // namespace
}  // namespace wempo::platform
