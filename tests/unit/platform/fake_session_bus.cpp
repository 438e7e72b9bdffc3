#include "fake_session_bus.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "x11_session.h"

namespace wempo::testing {

namespace {

void answer(DBusConnection* c, DBusMessage* message, const BusAnswer& a) {
    if (a.delay_ms > 0) usleep(static_cast<useconds_t>(a.delay_ms) * 1000);
    DBusMessage* reply = dbus_message_new_method_return(message);
    switch (a.kind) {
        case BusAnswer::Uint64: {
            dbus_uint64_t v = a.value;
            dbus_message_append_args(reply, DBUS_TYPE_UINT64, &v, DBUS_TYPE_INVALID);
            break;
        }
        case BusAnswer::Uint32: {
            dbus_uint32_t v = static_cast<dbus_uint32_t>(a.value);
            dbus_message_append_args(reply, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
            break;
        }
        case BusAnswer::Boolean: {
            dbus_uint32_t flags = 0;
            DBusError error;
            dbus_error_init(&error);
            const bool has_flags =
                dbus_message_get_args(message, &error, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
            dbus_error_free(&error);
            dbus_bool_t v = has_flags ? (a.value & flags) != 0 : a.value != 0;
            dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &v, DBUS_TYPE_INVALID);
            break;
        }
    }
    dbus_connection_send(c, reply, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(reply);
}

void serve(const std::string& address, const std::vector<BusAnswer>& answers, int ready) {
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
    const char ok = owned ? '1' : '0';
    if (write(ready, &ok, 1) != 1 || !owned) return;
    close(ready);
    while (dbus_connection_read_write(c, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(c)) {
            for (const auto& a : answers)
                if (dbus_message_is_method_call(message, a.interface, a.method) &&
                    dbus_message_has_path(message, a.path))
                    answer(c, message, a);
            dbus_message_unref(message);
        }
    }
}

void save(const char* name, std::optional<std::string>& into) {
    const char* v = std::getenv(name);
    if (v) into = v;
}

void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

FakeBusService::FakeBusService(const std::string& address, const std::vector<BusAnswer>& answers) {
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

FakeBusService::~FakeBusService() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
}

void PrivateSessionBus::SetUp() {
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
    save("DISPLAY", saved_display_);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    setenv("DISPLAY", ":9999", 1);
}

void PrivateSessionBus::stop_daemon() {
    if (daemon_ <= 0) return;
    kill(daemon_, SIGTERM);
    int status = 0;
    waitpid(daemon_, &status, 0);
    daemon_ = -1;
}

void PrivateSessionBus::TearDown() {
    stop_daemon();
    restore("DBUS_SESSION_BUS_ADDRESS", saved_bus_);
    restore("WAYLAND_DISPLAY", saved_wayland_);
    restore("DISPLAY", saved_display_);
}

}  // namespace wempo::testing
