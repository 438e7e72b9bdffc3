// One private session-bus connection, kept for the life of the process and
// guarded by a mutex; made again when the bus drops it. A private connection
// never ends the process when the bus goes away (a shared one would).
#include <dbus/dbus.h>

#include <iterator>
#include <mutex>
#include <string>

#include "core/error_line.h"
#include "platform/idle_session_bus.h"

namespace wempo::platform {

namespace {

// The scheduler asks once a second; a compositor that hangs must not stall it.
constexpr int kCallTimeoutMs = 250;

struct IdleSource {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

constexpr IdleSource kSources[] = {
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
     "GetIdletime"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime"},
};

std::mutex bus_mutex;
DBusConnection* bus = nullptr;

DBusConnection* connected_bus() {
    if (bus != nullptr && !dbus_connection_get_is_connected(bus)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    if (bus == nullptr) {
        static std::once_flag threads_ready;
        std::call_once(threads_ready, [] { dbus_threads_init_default(); });
        DBusError error;
        dbus_error_init(&error);
        bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        if (bus == nullptr)
            report_once(std::string("idle: session bus ") + (error.name ? error.name : ""),
                        std::string("idle test: cannot reach the session bus (") +
                            (error.message ? error.message : "no reason given") + "); idle time counts as 0");
        dbus_error_free(&error);
        if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, FALSE);
    }
    return bus;
}

// Why a source gave no answer, for the one line per kind of failure.
struct NoAnswer {
    std::string kind;
    std::string text;
};

std::optional<std::uint64_t> ask(DBusConnection* connection, const IdleSource& source, NoAnswer& why) {
    DBusMessage* call =
        dbus_message_new_method_call(source.service, source.path, source.interface, source.method);
    if (call == nullptr) return std::nullopt;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kCallTimeoutMs, &error);
    dbus_message_unref(call);
    if (reply == nullptr) {
        const std::string name = error.name ? error.name : "no reply";
        why = {std::string(source.service) + " " + name,
               std::string(source.service) + ": " + name +
                   (error.message ? std::string(" (") + error.message + ")" : "")};
    }
    dbus_error_free(&error);
    if (reply == nullptr) return std::nullopt;

    std::optional<std::uint64_t> result;
    DBusMessageIter it;
    if (dbus_message_iter_init(reply, &it)) {
        switch (dbus_message_iter_get_arg_type(&it)) {
            case DBUS_TYPE_UINT64: {
                dbus_uint64_t v = 0;
                dbus_message_iter_get_basic(&it, &v);
                result = v;
                break;
            }
            case DBUS_TYPE_UINT32: {
                dbus_uint32_t v = 0;
                dbus_message_iter_get_basic(&it, &v);
                result = v;
                break;
            }
            default:
                break;
        }
    }
    dbus_message_unref(reply);
    if (!result)
        why = {std::string(source.service) + " reply",
               std::string(source.service) + ": an answer of another type"};
    return result;
}

}  // namespace

std::optional<std::uint64_t> session_bus_idle_millis() {
    std::lock_guard<std::mutex> guard(bus_mutex);
    DBusConnection* connection = connected_bus();
    if (connection == nullptr) return std::nullopt;
    // A source that is not there is normal (KDE has no GNOME idle monitor);
    // only when none answers is a failure dropped, and then told once per kind.
    NoAnswer why[std::size(kSources)];
    for (std::size_t i = 0; i < std::size(kSources); ++i)
        if (auto millis = ask(connection, kSources[i], why[i])) return millis;
    for (const NoAnswer& w : why)
        if (!w.kind.empty())
            report_once("idle: " + w.kind,
                        "idle test: no idle time from " + w.text + "; idle time counts as 0");
    return std::nullopt;
}

}  // namespace wempo::platform
