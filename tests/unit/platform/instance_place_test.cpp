// Where the single-instance socket may live, and who listens on it: another
// user must never receive a start's arguments, nor block the start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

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
        const PrivateFolder checked = check_private_folder(place, c.create);
        if (c.error.empty()) {
            EXPECT_EQ(checked.error, "");
            EXPECT_EQ(checked.path, fs::canonical(place));
        } else {
            EXPECT_NE(checked.error.find(c.error), std::string::npos) << checked.error;
            EXPECT_EQ(checked.path, fs::path());
        }
        EXPECT_EQ(mode_of(place), c.mode_after);
    }
}

// A start of another user (root, with this user's HOME: sudo -E) finds the
// folders above the place not its own: it makes none of them, nor the place,
// so the user's own later starts still find everything theirs.
TEST(CheckPrivateFolder, MakesNothingInAnotherUsersFolders) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a folder of another user";
    struct Case {
        const char* name;
        bool cache_there;
    };
    for (const Case& c : {Case{"the cache folder there", true}, Case{"no cache folder yet", false}}) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        const fs::path home = fs::canonical(root.path()) / "home";
        fs::create_directories(home);
        if (c.cache_there) fs::create_directories(home / ".cache");
        for (const fs::path& p : {home, home / ".cache"}) {
            if (fs::exists(p)) {
                ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
            }
        }
        const PrivateFolder checked = check_private_folder(home / ".cache" / "com.drovane.app", true);
        EXPECT_NE(checked.error.find("belongs to user id 65534, neither to root nor to this user"),
                  std::string::npos)
            << checked.error;
        EXPECT_EQ(checked.path, fs::path());
        EXPECT_EQ(fs::exists(home / ".cache"), c.cache_there);
        EXPECT_FALSE(fs::exists(home / ".cache" / "com.drovane.app"));
    }
}

// Another user who may change a folder above the private one could move the
// private folder away after the check and put one of their own in its place:
// every folder up to the root must be root's or this user's, and writable by
// no one else unless sticky. A link above is followed once, and the folders
// it leads to are the ones checked and used.
TEST(CheckPrivateFolder, EveryFolderAboveItIsBeyondOtherUsersReach) {
    struct Case {
        const char* name;
        // Gets the temporary folder, which holds cache/com.drovane.app (private).
        std::function<void(const fs::path& top)> arrange;
        std::string error;  // a part of it; empty: usable
        const char* used;   // under the temporary folder, when usable
        bool needs_root = false;
        bool relative = false;
    };
    const Case cases[] = {
        {"folders of this user's own", [](const fs::path&) {}, "", "cache/com.drovane.app"},
        {"the folder above open to others",
         [](const fs::path& top) { ::chmod((top / "cache").c_str(), 0777); }, "/cache above", nullptr},
        {"the folder above open to its group",
         [](const fs::path& top) { ::chmod((top / "cache").c_str(), 0775); },
         "has mode 0775: other users may change it", nullptr},
        {"the folder above open to others but sticky, as /tmp is",
         [](const fs::path& top) { ::chmod((top / "cache").c_str(), 01777); }, "", "cache/com.drovane.app"},
        {"a folder two levels above open to others", [](const fs::path& top) { ::chmod(top.c_str(), 0757); },
         "has mode 0757: other users may change it", nullptr},
        {"the folder above another user's",
         [](const fs::path& top) { ASSERT_EQ(::chown((top / "cache").c_str(), kOtherUser, kOtherUser), 0); },
         "belongs to user id 65534, neither to root nor to this user", nullptr, true},
        {"a link above to folders of this user's own",
         [](const fs::path& top) {
             fs::rename(top / "cache", top / "real-cache");
             fs::create_symlink(top / "real-cache", top / "cache");
         },
         "", "real-cache/com.drovane.app"},
        {"a link above to a folder open to others",
         [](const fs::path& top) {
             fs::create_directory(top / "shared");
             ::chmod((top / "shared").c_str(), 0777);
             fs::rename(top / "cache", top / "shared" / "cache");
             fs::create_symlink(top / "shared" / "cache", top / "cache");
         },
         "/shared above", nullptr},
        {"a relative path", [](const fs::path&) {}, "is not a whole absolute path", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        TempFolder root;
        const fs::path top = fs::canonical(root.path());
        fs::create_directories(top / "cache" / "com.drovane.app");
        ::chmod((top / "cache").c_str(), 0755);
        ::chmod((top / "cache" / "com.drovane.app").c_str(), 0700);
        c.arrange(top);
        const fs::path place =
            c.relative ? fs::path("cache/com.drovane.app") : top / "cache" / "com.drovane.app";
        for (const bool create : {false, true}) {
            SCOPED_TRACE(create ? "made if missing" : "as it is");
            const PrivateFolder checked = check_private_folder(place, create);
            if (c.error.empty()) {
                EXPECT_EQ(checked.error, "");
                EXPECT_EQ(checked.path, top / c.used);
            } else {
                EXPECT_NE(checked.error.find(c.error), std::string::npos) << checked.error;
                EXPECT_EQ(checked.path, fs::path());
            }
        }
        ::chmod(top.c_str(), 0700);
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

// Who answers at a socket path, as a start looks before an update's watch:
// nobody, a stale socket file, this user's program, another user's.
TEST(ListenerAt, TellsWhetherAndAsWhomAProgramListens) {
    enum class Arrange { Nothing, StaleSocket, Listening };
    struct Case {
        const char* name;
        Arrange arrange;
        uid_t uid;
        bool answers;
    };
    const Case cases[] = {
        {"no socket", Arrange::Nothing, 0, false},
        {"a socket nobody listens on any more", Arrange::StaleSocket, 0, false},
        {"this user's program", Arrange::Listening, ::geteuid(), true},
        {"another user's program", Arrange::Listening, kOtherUser, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arrange == Arrange::Listening && c.uid != ::geteuid() && ::geteuid() != 0) continue;
        TempFolder root;
        ::chmod(root.path().c_str(), 0777);
        const fs::path path = root.path() / "s.sock";
        pid_t listener = -1;
        if (c.arrange == Arrange::Listening) {
            listener = listen_as(c.uid, path);
            ASSERT_GT(listener, 0);
        } else if (c.arrange == Arrange::StaleSocket) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        const Listener seen = listener_at(path);
        EXPECT_EQ(seen.answers, c.answers);
        EXPECT_EQ(seen.user, c.answers ? std::optional<unsigned>(c.uid) : std::nullopt);
        if (listener > 0) {
            ::kill(listener, SIGKILL);
            ::waitpid(listener, nullptr, 0);
        }
    }
}

// The lock a start takes while it looks for a running copy: had at once when
// free or once its holder lets go, and given up with a line naming it when
// another start keeps it past the wait.
TEST(InstanceLock, WaitsForItsHolderOnlySoLong) {
    struct Case {
        const char* name;
        bool held;
        bool let_go;  // the holder lets go while the start waits
        std::chrono::milliseconds wait;
        std::string error;  // a part of it; empty: held
    };
    const Case cases[] = {
        {"free", false, false, std::chrono::milliseconds(0), ""},
        {"held, let go while the start waits", true, true, std::chrono::seconds(30), ""},
        {"held past the wait", true, false, std::chrono::milliseconds(300),
         "another start of the program has held the lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        const fs::path path = root.path() / "s.sock.lock";
        // A lock of this kind belongs to the open file: a second opening, in
        // this same process, waits for it as another start would.
        int holder = -1;
        if (c.held) {
            holder = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        std::thread letting_go;
        if (c.let_go)
            letting_go = std::thread([&holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::close(holder);
                holder = -1;
            });
        {
            const InstanceLock lock(path, c.wait);
            if (c.error.empty()) {
                EXPECT_EQ(lock.error(), "");
            } else {
                EXPECT_NE(lock.error().find(c.error), std::string::npos) << lock.error();
                EXPECT_NE(lock.error().find(path.string()), std::string::npos) << lock.error();
            }
        }
        if (letting_go.joinable()) letting_go.join();
        if (holder >= 0) ::close(holder);
        // Whoever held it, it is free again now.
        EXPECT_EQ(InstanceLock(path, std::chrono::milliseconds(0)).error(), "");
    }
}

}  // namespace
}  // namespace wempo::platform
