// Idle time on a Wayland session, from a stand-in for the compositor's idle
// service on a private session bus.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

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

// Owns the answers' names on the bus and answers their method on a thread.
class FakeIdleService {
public:
    FakeIdleService(const std::string& address, std::vector<IdleAnswer> answers)
        : answers_(std::move(answers)) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && dbus_bus_register(connection_, &error)) {
            for (const auto& a : answers_)
                dbus_bus_request_name(connection_, a.name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        }
        dbus_error_free(&error);
        thread_ = std::thread([this] { serve(); });
    }

    ~FakeIdleService() {
        stop_ = true;
        thread_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }

private:
    void serve() {
        while (!stop_ && connection_ && dbus_connection_read_write(connection_, 20)) {
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                for (const auto& a : answers_) {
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
                    dbus_connection_send(connection_, reply, nullptr);
                    dbus_message_unref(reply);
                }
                dbus_message_unref(message);
            }
        }
    }

    std::vector<IdleAnswer> answers_;
    DBusConnection* connection_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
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
        EXPECT_EQ(platform::idle_seconds(), c.seconds) << c.what;
    }
}

}  // namespace
}  // namespace wempo::testing
