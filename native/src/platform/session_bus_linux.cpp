// One private session-bus connection, kept for the life of the process and
// guarded by a mutex; made again when the bus drops it. A private connection
// never ends the process when the bus goes away (a shared one would).
#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/session_bus.h"

namespace wempo::platform {

namespace {

std::mutex bus_mutex;
DBusConnection* bus = nullptr;

DBusConnection* connected_bus(NoAnswer& why) {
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
            why = {std::string("session bus ") + (error.name ? error.name : ""),
                   std::string("the session bus, which cannot be reached (") +
                       (error.message ? error.message : "no reason given") + ")"};
        dbus_error_free(&error);
        if (bus != nullptr) dbus_connection_set_exit_on_disconnect(bus, FALSE);
    }
    return bus;
}

std::optional<std::uint64_t> first_value(DBusMessage* reply, BusAnswerType type) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(reply, &it)) return std::nullopt;
    const int arg = dbus_message_iter_get_arg_type(&it);
    if (type == BusAnswerType::Unsigned && arg == DBUS_TYPE_UINT64) {
        dbus_uint64_t v = 0;
        dbus_message_iter_get_basic(&it, &v);
        return v;
    }
    if (type == BusAnswerType::Unsigned && arg == DBUS_TYPE_UINT32) {
        dbus_uint32_t v = 0;
        dbus_message_iter_get_basic(&it, &v);
        return v;
    }
    if (type == BusAnswerType::Boolean && arg == DBUS_TYPE_BOOLEAN) {
        dbus_bool_t v = FALSE;
        dbus_message_iter_get_basic(&it, &v);
        return v ? 1u : 0u;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> call_session_bus(const BusMethod& method, std::optional<std::uint32_t> argument,
                                              BusAnswerType type, int timeout_ms, NoAnswer& why) {
    std::lock_guard<std::mutex> guard(bus_mutex);
    DBusConnection* connection = connected_bus(why);
    if (connection == nullptr) return std::nullopt;
    DBusMessage* call =
        dbus_message_new_method_call(method.service, method.path, method.interface, method.method);
    if (call == nullptr) return std::nullopt;
    if (argument) {
        dbus_uint32_t v = *argument;
        dbus_message_append_args(call, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
    }
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, timeout_ms, &error);
    dbus_message_unref(call);
    if (reply == nullptr) {
        const std::string name = error.name ? error.name : "no reply";
        why = {std::string(method.service) + " " + name,
               std::string(method.service) + ": " + name +
                   (error.message ? std::string(" (") + error.message + ")" : "")};
    }
    dbus_error_free(&error);
    if (reply == nullptr) return std::nullopt;
    std::optional<std::uint64_t> result = first_value(reply, type);
    dbus_message_unref(reply);
    if (!result)
        why = {std::string(method.service) + " reply",
               std::string(method.service) + ": an answer of another type"};
    return result;
}

std::optional<std::uint64_t> first_session_bus_answer(std::span<const BusCall> calls, BusAnswerType type,
                                                      int budget_ms, std::vector<NoAnswer>& why) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(budget_ms);
    for (const BusCall& call : calls) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
        NoAnswer reason;
        if (left.count() <= 0) {
            reason = {std::string(call.method.service) + " no time",
                      std::string(call.method.service) + ": not asked, the others took all the time"};
        } else if (auto value =
                       call_session_bus(call.method, call.argument, type,
                                        static_cast<int>(std::max<long long>(1, left.count())), reason)) {
            return value;
        }
        why.push_back(reason);
        // Unreachable for one is unreachable for all.
        if (reason.kind.rfind("session bus ", 0) == 0) break;
    }
    return std::nullopt;
}

}  // namespace wempo::platform
