// Idle time on a Wayland session, from a stand-in for the compositor's idle
// service on a private session bus.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error_line.h"
#include "platform/platform.h"
#include "x11_session.h"

namespace wempo::testing {
namespace {

struct IdleAnswer {
    const char* name;
    const char* path;
    const char* interface;
    const char* method;
    bool wide;  // uint64 (GNOME) or uint32 (KDE)
    std::uint64_t millis;
};

// Owns the answers' names on the bus and answers their method, in a child
// process of its own: two connections of one process would share the bus
// library's global locks with the connection under test.
class FakeIdleService {
public:
    FakeIdleService(const std::string& address, const std::vector<IdleAnswer>& answers) {
        int ready[2];
        if (pipe(ready) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            serve(address, answers, ready[1]);
            _exit(0);
        }
        close(ready[1]);
        char c = 0;
        ok_ = read(ready[0], &c, 1) == 1 && c == '1';
        close(ready[0]);
    }

    ~FakeIdleService() {
        if (child_ <= 0) return;
        kill(child_, SIGTERM);
        int status = 0;
        waitpid(child_, &status, 0);
    }

    bool ok() const { return ok_; }

private:
    static void serve(const std::string& address, const std::vector<IdleAnswer>& answers, int ready) {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
        bool owned = c != nullptr && dbus_bus_register(c, &error);
        dbus_error_free(&error);
        for (const auto& a : answers) {
            // The previous owner's names are freed once the bus sees it gone.
            bool got = false;
            for (int attempt = 0; owned && !got && attempt < 100; ++attempt) {
                dbus_error_init(&error);
                got = dbus_bus_request_name(c, a.name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
                dbus_error_free(&error);
                if (!got) usleep(20000);
            }
            owned = owned && got;
        }
        const char answer = owned ? '1' : '0';
        if (write(ready, &answer, 1) != 1 || !owned) return;
        close(ready);
        while (dbus_connection_read_write(c, -1)) {
            while (DBusMessage* message = dbus_connection_pop_message(c)) {
                for (const auto& a : answers) {
                    if (!dbus_message_is_method_call(message, a.interface, a.method) ||
                        !dbus_message_has_path(message, a.path))
                        continue;
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    if (a.wide) {
                        dbus_uint64_t v = a.millis;
                        dbus_message_append_args(reply, DBUS_TYPE_UINT64, &v, DBUS_TYPE_INVALID);
                    } else {
                        dbus_uint32_t v = static_cast<dbus_uint32_t>(a.millis);
                        dbus_message_append_args(reply, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
                    }
                    dbus_connection_send(c, reply, nullptr);
                    dbus_connection_flush(c);
                    dbus_message_unref(reply);
                }
                dbus_message_unref(message);
            }
        }
    }

    pid_t child_ = -1;
    bool ok_ = false;
};

const IdleAnswer kGnome{"org.gnome.Mutter.IdleMonitor",
                        "/org/gnome/Mutter/IdleMonitor/Core",
                        "org.gnome.Mutter.IdleMonitor",
                        "GetIdletime",
                        true,
                        0};
const IdleAnswer kKde{"org.freedesktop.ScreenSaver",
                      "/org/freedesktop/ScreenSaver",
                      "org.freedesktop.ScreenSaver",
                      "GetSessionIdleTime",
                      false,
                      0};

IdleAnswer with(IdleAnswer a, std::uint64_t millis) {
    a.millis = millis;
    return a;
}

class SessionBusIdle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!program_installed("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        daemon_ = fork();
        if (daemon_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(fds[1], 1);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 2);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(fds[0]);
        ASSERT_FALSE(address_.empty());
        save("DBUS_SESSION_BUS_ADDRESS", saved_bus_);
        save("WAYLAND_DISPLAY", saved_wayland_);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    }

    void TearDown() override {
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            int status = 0;
            waitpid(daemon_, &status, 0);
        }
        restore("DBUS_SESSION_BUS_ADDRESS", saved_bus_);
        restore("WAYLAND_DISPLAY", saved_wayland_);
    }

    static void save(const char* name, std::optional<std::string>& into) {
        const char* v = std::getenv(name);
        if (v) into = v;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    pid_t daemon_ = -1;
    std::string address_;
    std::optional<std::string> saved_bus_, saved_wayland_;
};

TEST_F(SessionBusIdle, AsksGnomeThenKdeElseNothingCanTell) {
    struct Case {
        const char* what;
        std::vector<IdleAnswer> services;
        std::uint64_t seconds;
    };
    const Case cases[] = {
        {"no idle service", {}, 0},
        {"KDE", {with(kKde, 7500)}, 7},
        {"GNOME before KDE", {with(kGnome, 123999), with(kKde, 5000)}, 123},
        {"GNOME under a second", {with(kGnome, 999)}, 0},
    };
    for (const auto& c : cases) {
        FakeIdleService service(address_, c.services);
        ASSERT_TRUE(service.ok()) << c.what;
        EXPECT_EQ(platform::idle_seconds(300), c.seconds) << c.what;
    }
}

std::string said_while(const std::function<void()>& passes) {
    ::testing::internal::CaptureStderr();
    passes();
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(SessionBusIdle, NoAnswerIsToldOncePerKind) {
    forget_reported_kinds();
    {
        FakeIdleService nobody(address_, {});
        ASSERT_TRUE(nobody.ok());
        const std::string said = said_while([] {
            for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(platform::idle_seconds(300), 0u);
        });
        // This test's WAYLAND_DISPLAY names no socket: the compositor is asked
        // first and cannot be reached, then the two services on the bus.
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = said.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(said.substr(at, end - at));
        ASSERT_EQ(lines.size(), 3u) << said;
        EXPECT_EQ(lines[0].rfind("idle test: no idle time from the Wayland compositor, which cannot be reached", 0),
                  0u)
            << said;
        EXPECT_EQ(lines[1].rfind("idle test: no idle time from org.gnome.Mutter.IdleMonitor: "
                                 "org.freedesktop.DBus.Error.ServiceUnknown",
                                 0),
                  0u)
            << said;
        EXPECT_EQ(lines[2].rfind("idle test: no idle time from org.freedesktop.ScreenSaver: "
                                 "org.freedesktop.DBus.Error.ServiceUnknown",
                                 0),
                  0u)
            << said;
    }
    {
        // KDE answers while GNOME's service is missing, as on every KDE desktop: nothing to tell.
        forget_reported_kinds();
        FakeIdleService kde(address_, {with(kKde, 3000)});
        ASSERT_TRUE(kde.ok());
        EXPECT_EQ(said_while([] { EXPECT_EQ(platform::idle_seconds(300), 3u); }), "");
    }
    {
        // The bus goes away and no other can be reached.
        forget_reported_kinds();
        kill(daemon_, SIGTERM);
        int status = 0;
        waitpid(daemon_, &status, 0);
        daemon_ = -1;
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wempo-test-bus", 1);
        const std::string said = said_while([] {
            for (int pass = 0; pass < 5; ++pass) EXPECT_EQ(platform::idle_seconds(300), 0u);
        });
        const std::string unreachable_line = "idle test: no idle time from the session bus, which cannot be reached (";
        std::size_t unreachable = 0;
        for (std::size_t at = said.find(unreachable_line); at != std::string::npos;
             at = said.find(unreachable_line, at + 1))
            ++unreachable;
        EXPECT_EQ(unreachable, 1u) << said;
        // At most the compositor's line and the dropped call of each source on
        // the old connection besides.
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 4) << said;
    }
}

}  // namespace
}  // namespace wempo::testing
