#pragma once
// The session-bus connection of the pause tests on Wayland sessions. One
// private connection for the process, made at the first question by a thread
// of its own, which then reads the bus for as long as the process runs; when
// the bus drops it, it is made again after the waits of ReconnectBackoff. The
// desktops' services tell their changes in signals; watchers (the idle and the
// idle-inhibition ones) keep what they say, and the questions, asked on the
// scheduler thread, read what the watchers keep and call nobody. A private
// connection never ends the process when the bus goes away (a shared one
// would), and one made here, not by dbus_bus_get, has a time limit on its
// start: a bus that accepts and never answers costs the first question at
// most a second, and is tried again after the waits of ReconnectBackoff.
#include <dbus/dbus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/no_answer.h"

namespace wempo::platform {

struct BusMethod {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// The one argument of a call: DBUS_TYPE_UINT32 or DBUS_TYPE_UINT64.
struct BusArgument {
    int type;
    std::uint64_t value;
};

// A call's error: why (told apart by the service and the error's name), and
// whether it says that the service is not on the bus.
struct BusError {
    NoAnswer why;
    bool missing = false;
};

class SessionBus;

// Keeps what some services tell. Its calls run on the bus's thread without the
// bus's mutex held; what it shares with the questions it guards with that
// mutex itself.
class BusWatcher {
public:
    virtual ~BusWatcher() = default;
    // The connection is made (again): follow the services and ask them.
    virtual void connected(SessionBus& bus) = 0;
    // A signal came (NameOwnerChanged among them: see owner_change).
    virtual void signal(SessionBus& bus, DBusMessage* message) = 0;
    // A question asked for something (SessionBus::wake).
    virtual void woken(SessionBus& bus) = 0;
    // The connection broke: nothing is known until it is made again.
    virtual void lost() = 0;
    // Under the mutex: its first answers are in (each service answered or
    // is known to be missing).
    virtual bool settled() const = 0;
};

class SessionBus {
public:
    // Lives as long as the process: its thread never stops.
    static SessionBus& instance();
    virtual ~SessionBus() = default;

    // --- from the questions ---

    // Guards what the watchers share with the questions.
    virtual std::mutex& mutex() = 0;
    // Under the mutex: true when the connection is made and `watcher`
    // follows its services. The first question of each watcher starts the
    // thread when it is not running yet and waits for the watcher's first
    // answers, at most a second (and not at all while a connection that took
    // longer than that is still being made); otherwise this never waits.
    // False with `why` set while there is no connection.
    virtual bool ready(BusWatcher& watcher, std::unique_lock<std::mutex>& lock, NoAnswer& why) = 0;
    // The watchers' woken() runs soon on the bus thread.
    virtual void wake() = 0;
    // For the rest of the process there is no bus: the start found that it
    // does not answer, and said so. ready() is false from now on, with no
    // reason to tell again, and nothing connects.
    virtual void turn_off() = 0;

    // --- on the bus thread, from the watchers ---

    // Calls `method` and hands its reply to `on_reply` (null with the error
    // set when it failed), later, on the bus thread. Nothing comes when the
    // connection breaks first: the watchers are told lost() instead.
    using Reply = std::function<void(DBusMessage* reply, const BusError* error)>;
    virtual void call(const BusMethod& method, std::optional<BusArgument> argument, Reply on_reply) = 0;
    // Calls `method` wanting no reply.
    virtual void send(const BusMethod& method, std::optional<BusArgument> argument) = 0;
    // The signals that `rule` matches come to the watchers.
    virtual void listen(const std::string& rule) = 0;
    // NameOwnerChanged of `name` comes to the watchers.
    virtual void follow(const char* name) = 0;
};

// Runs `f` under the bus's mutex: for the watchers, on the bus thread.
template <typename F>
auto with_bus_locked(F f) {
    std::lock_guard<std::mutex> guard(SessionBus::instance().mutex());
    return f();
}

// The session bus's address, where dbus_bus_get looks for it too; none when
// this session has none.
std::optional<std::string> session_bus_address();
// A private connection to the session bus, authenticated and named by the
// bus's reply to Hello, all within `within`; null with `failure` set
// otherwise. Not a shared connection: it never ends the process.
DBusConnection* connect_session_bus(std::chrono::milliseconds within, NoAnswer& failure);
// Whether the session bus answers a connect within `within`, asked on a
// thread of its own: this never waits much longer than that, whatever the
// bus does (a full backlog holds even the socket's connect). True when it
// answered, false when it did not in time; none when there is no bus to ask
// or it refused at once, which holds nobody either.
std::optional<bool> session_bus_answers_within(std::chrono::milliseconds within);

// When `message` is NameOwnerChanged for `name`: whether it has an owner now.
std::optional<bool> owner_change(DBusMessage* message, std::string_view name);
// The message's first value when it is a uint32 or uint64.
std::optional<std::uint64_t> unsigned_value(DBusMessage* message);
// The message's first value when it is a boolean.
std::optional<bool> boolean_value(DBusMessage* message);
// Why `service` gave no answer: it answered with something else.
BusError wrong_answer(const char* service);
// Why `service` gave no answer: it left the bus.
BusError left_the_bus(const char* service);

}  // namespace wempo::platform
