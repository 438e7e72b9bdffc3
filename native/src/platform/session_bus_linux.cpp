// The session bus's own thread. Only it touches the connection: a poll loop
// over the connection's watches and timeouts, and an eventfd through which the
// questions wake it. The questions read and write the shared part under the
// mutex.
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/reconnect_backoff.h"
#include "platform/session_bus.h"

namespace wempo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long the first question waits for the connection and the first answers.
constexpr auto kFirstAnswerWait = std::chrono::seconds(1);
// A service's reply. No question waits for one after the first, so a busy
// desktop may take its time.
constexpr int kCallTimeoutMs = 10000;
// The connect, its authentication and the bus's reply to Hello, on the bus's
// own thread: as long as a call, since no question waits for it after the
// first either, and a bus that is only slow (a sign-in while other programs
// flood it) is then used once it answers. One that takes longer is taken for
// hung, and tried again later.
constexpr int kConnectTimeoutMs = kCallTimeoutMs;

// Made when needed, not kept in statics: the thread outlives their destructors at exit.
NoAnswer too_slow() { return {"session bus slow", "the session bus, which did not answer within a second"}; }
NoAnswer closed() { return {"session bus lost", "the session bus, which closed the connection"}; }

NoAnswer unreachable(const DBusError& error) {
    return {std::string("session bus ") + (error.name ? error.name : ""),
            std::string("the session bus, which cannot be reached (") +
                (error.message ? error.message : "no reason given") + ")"};
}

BusError call_error(const char* service, const DBusError& error) {
    const std::string name = error.name ? error.name : "no reply";
    return {
        {std::string(service) + " " + name,
         std::string(service) + ": " + name + (error.message ? std::string(" (") + error.message + ")" : "")},
        name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER};
}

DBusMessage* message_for(const BusMethod& method, std::optional<BusArgument> argument) {
    DBusMessage* message =
        dbus_message_new_method_call(method.service, method.path, method.interface, method.method);
    if (message == nullptr || !argument) return message;
    bool appended = false;
    if (argument->type == DBUS_TYPE_UINT64) {
        dbus_uint64_t v = argument->value;
        appended = dbus_message_append_args(message, DBUS_TYPE_UINT64, &v, DBUS_TYPE_INVALID);
    } else {
        dbus_uint32_t v = static_cast<dbus_uint32_t>(argument->value);
        appended = dbus_message_append_args(message, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
    }
    if (!appended) {
        dbus_message_unref(message);
        return nullptr;
    }
    return message;
}

class Bus final : public SessionBus {
public:
    std::mutex& mutex() override { return mutex_; }

    bool ready(BusWatcher& watcher, std::unique_lock<std::mutex>& lock, NoAnswer& why) override {
        if (off_) {
            why = {};
            return false;
        }
        if (attached(watcher) == nullptr) {
            if (phase_ == Phase::NotStarted) start();
            watchers_.push_back({&watcher, true});
            if (phase_ == Phase::Ready) wake();
            if (phase_ == Phase::Ready || (phase_ == Phase::Connecting && !waited_for_connection_)) {
                const bool came = changed_.wait_for(lock, kFirstAnswerWait, [&] {
                    return phase_ == Phase::Broken ||
                           (phase_ == Phase::Ready && !attached(watcher)->fresh && watcher.settled());
                });
                if (!came && phase_ == Phase::Connecting) waited_for_connection_ = true;
            }
        }
        if (phase_ == Phase::Ready && !attached(watcher)->fresh) return true;
        // Just made again, the watchers not yet following: still the last failure.
        why = phase_ == Phase::Broken || !failure_.kind.empty() ? failure_ : too_slow();
        return false;
    }

    void wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_fd_, &one, sizeof one);
    }

    void turn_off() override {
        std::lock_guard<std::mutex> guard(mutex_);
        off_ = true;
    }

    void call(const BusMethod& method, std::optional<BusArgument> argument, Reply on_reply) override {
        DBusMessage* message = message_for(method, argument);
        if (message == nullptr) return;
        DBusPendingCall* pending = nullptr;
        if (dbus_connection_send_with_reply(connection_, message, &pending, kCallTimeoutMs) && pending) {
            auto* waiting = new Waiting{this, std::move(on_reply), method.service};
            if (!dbus_pending_call_set_notify(pending, &on_pending, waiting,
                                              [](void* w) { delete static_cast<Waiting*>(w); }))
                delete waiting;
            dbus_pending_call_unref(pending);
        }
        dbus_message_unref(message);
    }

    void send(const BusMethod& method, std::optional<BusArgument> argument) override {
        DBusMessage* message = message_for(method, argument);
        if (message == nullptr) return;
        dbus_message_set_no_reply(message, TRUE);
        dbus_connection_send(connection_, message, nullptr);
        dbus_message_unref(message);
    }

    void listen(const std::string& rule) override {
        // Without an error to fill this does not wait for the bus's reply.
        dbus_bus_add_match(connection_, rule.c_str(), nullptr);
    }

    void follow(const char* name) override {
        listen(std::string("type='signal',sender='" DBUS_SERVICE_DBUS "',path='" DBUS_PATH_DBUS
                           "',interface='" DBUS_INTERFACE_DBUS "',member='NameOwnerChanged',arg0='") +
               name + "'");
    }

private:
    enum class Phase { NotStarted, Connecting, Ready, Broken };
    struct Attached {
        BusWatcher* watcher;
        bool fresh;  // connected() is still to be called for this connection
    };
    struct Timer {
        DBusTimeout* timeout;
        Clock::time_point due;
    };
    struct Waiting {
        Bus* bus;
        Reply on_reply;
        const char* service;
    };

    // The caller holds the lock.
    Attached* attached(const BusWatcher& watcher) {
        for (Attached& a : watchers_)
            if (a.watcher == &watcher) return &a;
        return nullptr;
    }

    // The caller holds the lock.
    void start() {
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0) {
            phase_ = Phase::Broken;
            failure_ = {"session bus eventfd",
                        std::string("the session bus connection, which has no wake-up handle (") +
                            std::strerror(errno) + ")"};
            return;
        }
        phase_ = Phase::Connecting;
        std::thread([this] { run(); }).detach();
    }

    std::vector<BusWatcher*> watchers(bool fresh) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<BusWatcher*> list;
        for (const Attached& a : watchers_)
            if (a.fresh == fresh) list.push_back(a.watcher);
        return list;
    }

    // --- the thread ---

    void run() {
        // Named, to be told apart in a profile.
        pthread_setname_np(pthread_self(), "wempo-bus");
        dbus_threads_init_default();
        for (;;) {
            NoAnswer failure;
            if (DBusConnection* connection = connect(failure)) {
                backoff_.succeeded();
                serve(connection);
                drop(connection);
                failure = closed();
            }
            std::vector<BusWatcher*> all;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                phase_ = Phase::Broken;
                failure_ = failure;
                for (const Attached& a : watchers_) all.push_back(a.watcher);
            }
            for (BusWatcher* w : all) w->lost();
            changed_.notify_all();
            pause(backoff_.failed());
        }
    }

    DBusConnection* connect(NoAnswer& failure) {
        return connect_session_bus(std::chrono::milliseconds(kConnectTimeoutMs), failure);
    }

    void drop(DBusConnection* connection) {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        watches_.clear();
        timers_.clear();
    }

    // Until the connection breaks.
    void serve(DBusConnection* connection) {
        connection_ = connection;
        dbus_connection_set_watch_functions(connection, &add_watch, &remove_watch, &toggle_watch, this,
                                            nullptr);
        dbus_connection_set_timeout_functions(connection, &add_timeout, &remove_timeout, &toggle_timeout,
                                              this, nullptr);
        dbus_connection_add_filter(connection, &filter, this, nullptr);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            phase_ = Phase::Ready;
            for (Attached& a : watchers_) a.fresh = true;
        }
        for (;;) {
            connect_fresh_watchers();
            while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
            }
            changed_.notify_all();
            if (!dbus_connection_get_is_connected(connection) || !wait_and_handle()) break;
        }
        connection_ = nullptr;
    }

    // Watchers that came since the connection was made, or for a new one.
    void connect_fresh_watchers() {
        const std::vector<BusWatcher*> fresh = watchers(true);
        if (fresh.empty()) return;
        for (BusWatcher* w : fresh) w->connected(*this);
        // Only now: a question waits for its first answers, asked above.
        std::lock_guard<std::mutex> guard(mutex_);
        for (Attached& a : watchers_)
            if (std::find(fresh.begin(), fresh.end(), a.watcher) != fresh.end()) a.fresh = false;
    }

    // One wait for the connection, a timeout or a question; false when the
    // connection cannot be waited on.
    bool wait_and_handle() {
        std::vector<pollfd> fds;
        std::vector<DBusWatch*> polled;
        for (DBusWatch* w : watches_) {
            if (!dbus_watch_get_enabled(w)) continue;
            const unsigned flags = dbus_watch_get_flags(w);
            short events = 0;
            if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
            if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
            fds.push_back({dbus_watch_get_unix_fd(w), events, 0});
            polled.push_back(w);
        }
        fds.push_back({wake_fd_, POLLIN, 0});
        int timeout_ms = -1;
        const Clock::time_point now = Clock::now();
        for (const Timer& t : timers_) {
            if (!dbus_timeout_get_enabled(t.timeout)) continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
            const int ms = static_cast<int>(std::clamp<long long>(left, 0, 60000));
            timeout_ms = timeout_ms < 0 ? ms : std::min(timeout_ms, ms);
        }
        if (poll(fds.data(), fds.size(), timeout_ms) < 0) return errno == EINTR;

        for (std::size_t i = 0; i < polled.size(); ++i) {
            const short got = fds[i].revents;
            // A watch handled before may have removed this one.
            if (got == 0 || std::find(watches_.begin(), watches_.end(), polled[i]) == watches_.end())
                continue;
            unsigned flags = 0;
            if (got & POLLIN) flags |= DBUS_WATCH_READABLE;
            if (got & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
            if (got & POLLERR) flags |= DBUS_WATCH_ERROR;
            if (got & POLLHUP) flags |= DBUS_WATCH_HANGUP;
            dbus_watch_handle(polled[i], flags);
        }
        const Clock::time_point after = Clock::now();
        std::vector<DBusTimeout*> due;
        for (const Timer& t : timers_)
            if (dbus_timeout_get_enabled(t.timeout) && t.due <= after) due.push_back(t.timeout);
        for (DBusTimeout* t : due) {
            auto it =
                std::find_if(timers_.begin(), timers_.end(), [t](const Timer& x) { return x.timeout == t; });
            if (it == timers_.end()) continue;
            it->due = after + std::chrono::milliseconds(dbus_timeout_get_interval(t));
            dbus_timeout_handle(t);
        }
        if (fds.back().revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = read(wake_fd_, &count, sizeof count);
            for (BusWatcher* w : watchers(false)) w->woken(*this);
        }
        return true;
    }

    // The wait before the next try; a question's wake-up does not end it.
    void pause(std::chrono::seconds wait) {
        const Clock::time_point until = Clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return;
            pollfd fd{wake_fd_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left)) > 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto got = read(wake_fd_, &count, sizeof count);
            }
        }
    }

    // --- libdbus's callbacks, all on the thread ---

    static dbus_bool_t add_watch(DBusWatch* watch, void* data) {
        static_cast<Bus*>(data)->watches_.push_back(watch);
        return TRUE;
    }
    static void remove_watch(DBusWatch* watch, void* data) {
        std::erase(static_cast<Bus*>(data)->watches_, watch);
    }
    // The enabled flag is read at each wait.
    static void toggle_watch(DBusWatch*, void*) {}

    static dbus_bool_t add_timeout(DBusTimeout* timeout, void* data) {
        static_cast<Bus*>(data)->timers_.push_back(
            {timeout, Clock::now() + std::chrono::milliseconds(dbus_timeout_get_interval(timeout))});
        return TRUE;
    }
    static void remove_timeout(DBusTimeout* timeout, void* data) {
        std::erase_if(static_cast<Bus*>(data)->timers_,
                      [timeout](const Timer& t) { return t.timeout == timeout; });
    }
    static void toggle_timeout(DBusTimeout* timeout, void* data) {
        for (Timer& t : static_cast<Bus*>(data)->timers_)
            if (t.timeout == timeout)
                t.due = Clock::now() + std::chrono::milliseconds(dbus_timeout_get_interval(timeout));
    }

    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data) {
        auto* self = static_cast<Bus*>(data);
        if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL)
            for (BusWatcher* w : self->watchers(false)) w->signal(*self, message);
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    static void on_pending(DBusPendingCall* pending, void* data) {
        auto* waiting = static_cast<Waiting*>(data);
        DBusMessage* reply = dbus_pending_call_steal_reply(pending);
        if (reply == nullptr) return;
        // The calls a broken connection fails are told as lost() instead.
        if (waiting->bus->connection_ != nullptr &&
            dbus_connection_get_is_connected(waiting->bus->connection_)) {
            if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
                DBusError error;
                dbus_error_init(&error);
                dbus_set_error_from_message(&error, reply);
                const BusError failed = call_error(waiting->service, error);
                dbus_error_free(&error);
                waiting->on_reply(nullptr, &failed);
            } else {
                waiting->on_reply(reply, nullptr);
            }
        }
        dbus_message_unref(reply);
    }

    // Shared with the questions, under the mutex.
    std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::NotStarted;
    bool off_ = false;
    // A first question waited a second for the connection being made: the
    // others do not wait for it again.
    bool waited_for_connection_ = false;
    NoAnswer failure_;
    std::vector<Attached> watchers_;
    int wake_fd_ = -1;

    // The thread's own.
    DBusConnection* connection_ = nullptr;
    std::vector<DBusWatch*> watches_;
    std::vector<Timer> timers_;
    ReconnectBackoff backoff_;
};

}  // namespace

// Where dbus_bus_get looks too: the environment, else the user's runtime
// folder, where systemd's user instance puts it.
std::optional<std::string> session_bus_address() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return std::nullopt;
    const std::string path = std::string(runtime) + "/bus";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
    char* escaped = dbus_address_escape_value(path.c_str());
    if (escaped == nullptr) return std::nullopt;
    std::string result = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return result;
}

// dbus_bus_get's steps, each within what is left of `within`. libdbus gives
// a call's time limit no force while the connection is not yet
// authenticated (a peer that accepts and never answers would hold
// dbus_connection_send_with_reply_and_block for ever), so the
// authentication is driven here, a bounded read and write at a time.
DBusConnection* connect_session_bus(std::chrono::milliseconds within, NoAnswer& failure) {
    const Clock::time_point until = Clock::now() + within;
    const auto left_ms = [until] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60000));
    };
    const std::optional<std::string> address = session_bus_address();
    if (!address) {
        failure = {"session bus no address",
                   "the session bus, which cannot be reached (DBUS_SESSION_BUS_ADDRESS is not set)"};
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address->c_str(), &error);
    if (connection == nullptr) {
        failure = unreachable(error);
        dbus_error_free(&error);
        return nullptr;
    }
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    const auto drop = [connection] {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    };
    while (!dbus_connection_get_is_authenticated(connection) &&
           dbus_connection_get_is_connected(connection) && left_ms() > 0)
        dbus_connection_read_write(connection, left_ms());
    if (!dbus_connection_get_is_authenticated(connection)) {
        failure = dbus_connection_get_is_connected(connection) ? too_slow() : closed();
        drop();
        return nullptr;
    }
    DBusMessage* hello =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    DBusMessage* reply =
        hello ? dbus_connection_send_with_reply_and_block(connection, hello, std::max(left_ms(), 1), &error)
              : nullptr;
    if (hello) dbus_message_unref(hello);
    bool named = false;
    const char* name = nullptr;
    if (reply != nullptr && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        named = dbus_bus_set_unique_name(connection, name);
    if (reply != nullptr) dbus_message_unref(reply);
    if (!named) {
        failure = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ? too_slow() : unreachable(error);
        dbus_error_free(&error);
        drop();
        return nullptr;
    }
    return connection;
}

std::optional<bool> session_bus_answers_within(std::chrono::milliseconds within) {
    struct Probe {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::optional<bool>> answer;
    };
    // Shared with a thread that may outlive the wait (and this function).
    auto probe = std::make_shared<Probe>();
    try {
        std::thread([probe, within] {
            pthread_setname_np(pthread_self(), "wempo-bus-ask");
            NoAnswer failure;
            DBusConnection* connection = connect_session_bus(within, failure);
            std::optional<bool> answer;
            if (connection != nullptr) {
                dbus_connection_close(connection);
                dbus_connection_unref(connection);
                answer = true;
            } else if (failure.kind == too_slow().kind) {
                answer = false;
            }
            std::lock_guard<std::mutex> guard(probe->mutex);
            probe->answer = answer;
            probe->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(probe->mutex);
    // A little beyond `within`: the thread's own limit ends it first.
    if (!probe->done.wait_for(lock, within + std::chrono::milliseconds(200),
                              [&] { return probe->answer.has_value(); }))
        return false;
    return *probe->answer;
}

SessionBus& SessionBus::instance() {
    static Bus* bus = new Bus();
    return *bus;
}

std::optional<bool> owner_change(DBusMessage* message, std::string_view name) {
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") ||
        !dbus_message_has_sender(message, DBUS_SERVICE_DBUS))
        return std::nullopt;
    const char* changed = nullptr;
    const char* before = nullptr;
    const char* now = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool read = dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &changed, DBUS_TYPE_STRING,
                                            &before, DBUS_TYPE_STRING, &now, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    if (!read || name != changed) return std::nullopt;
    return *now != '\0';
}

std::optional<std::uint64_t> unsigned_value(DBusMessage* message) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it)) return std::nullopt;
    const int type = dbus_message_iter_get_arg_type(&it);
    if (type == DBUS_TYPE_UINT64) {
        dbus_uint64_t v = 0;
        dbus_message_iter_get_basic(&it, &v);
        return v;
    }
    if (type == DBUS_TYPE_UINT32) {
        dbus_uint32_t v = 0;
        dbus_message_iter_get_basic(&it, &v);
        return v;
    }
    return std::nullopt;
}

std::optional<bool> boolean_value(DBusMessage* message) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN)
        return std::nullopt;
    dbus_bool_t v = FALSE;
    dbus_message_iter_get_basic(&it, &v);
    return v != FALSE;
}

BusError wrong_answer(const char* service) {
    return {{std::string(service) + " reply", std::string(service) + ": an answer of another type"}, false};
}

BusError left_the_bus(const char* service) {
    return {{std::string(service) + " " DBUS_ERROR_SERVICE_UNKNOWN,
             std::string(service) + ": " DBUS_ERROR_SERVICE_UNKNOWN " (it left the session bus)"},
            true};
}

}  // namespace wempo::platform
