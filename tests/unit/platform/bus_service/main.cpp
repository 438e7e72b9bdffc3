// The stand-in services of a FakeBusService, as a program of its own:
//   wempo_fake_bus_service ADDRESS READY CONTROL CALLS [ANSWER WORDS ...]
// It connects to the bus at ADDRESS, takes each answer's name and writes '1'
// to descriptor READY (or '0' when it could not), then serves the answers.
// CONTROL brings commands (a byte, 's' or 'i', and a uint64 value): set the
// inhibit services' value, or input now. CALLS is a shared memory file whose
// first int counts the method calls received.
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../bus_answer.h"

namespace wempo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A watch added by AddIdleWatch or AddUserActiveWatch, kept by id in watches_.
struct Watch {
    std::uint64_t interval_ms;  // 0 for a user-active watch
    // The caller's unique bus name; WatchFired goes only to it.
    std::string maker;
    // Set once an idle watch fires, so it fires once per idle spell; input() clears it.
    bool fired = false;
};

// The services of one FakeBusService.
class Served {
public:
    // Each answer's value is both its starting flag value and its starting idle time. idle_since_
    // is set that many milliseconds in the past, so an answer with value 5000 reports about 5000
    // ms idle at once, growing from there.
    Served(DBusConnection* c, const std::vector<BusAnswer>& answers, std::atomic<int>* calls)
        : c_(c), answers_(answers), calls_(calls) {
        const auto now = Clock::now();
        for (const BusAnswer& a : answers) {
            values_.push_back(a.value);
            idle_since_.push_back(now - std::chrono::milliseconds(a.value));
        }
    }

    // One loop serves bus traffic and control commands. It moves pending bus data without
    // blocking, handles each queued message, fires due idle watches, then polls both descriptors
    // until one is readable or the next watch is due.
    void run(int control) {
        int fd = -1;
        dbus_connection_get_unix_fd(c_, &fd);
        for (;;) {
            // A false return means the connection is closed, which ends the service.
            if (!dbus_connection_read_write(c_, 0)) return;
            while (DBusMessage* message = dbus_connection_pop_message(c_)) {
                handle(message);
                dbus_message_unref(message);
            }
            fire_due_idle_watches();
            pollfd fds[2] = {{fd, POLLIN, 0}, {control, POLLIN, 0}};
            // A timeout of -1 waits without limit when no idle watch is pending.
            if (poll(fds, 2, next_idle_watch_ms()) < 0) return;
            // POLLHUP counts as readable, so a closed control end makes the read fail and the loop
            // return.
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                char what = 0;
                std::uint64_t value = 0;
                // Each command is one byte followed by an 8-byte value in this process's byte
                // order; a short read of either ends the service.
                if (read(control, &what, 1) != 1 || read(control, &value, sizeof value) != sizeof value)
                    return;
                if (what == 's') set(value);
                // An 'i' command ignores its value.
                if (what == 'i') input();
            }
        }
    }

private:
    // Milliseconds since answer i's idle start, which input() moves to now.
    std::uint64_t idle_ms(std::size_t i) const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - idle_since_[i]).count());
    }

    // The delay is slept before the reply is built, which blocks the whole loop. With the default
    // type the reply carries no arguments.
    void reply(DBusMessage* message, const BusAnswer& a, int type = DBUS_TYPE_INVALID,
               std::uint64_t value = 0) {
        if (a.delay_ms > 0) usleep(static_cast<useconds_t>(a.delay_ms) * 1000);
        DBusMessage* r = dbus_message_new_method_return(message);
        if (type == DBUS_TYPE_UINT64) {
            dbus_uint64_t v = value;
            dbus_message_append_args(r, DBUS_TYPE_UINT64, &v, DBUS_TYPE_INVALID);
        } else if (type == DBUS_TYPE_UINT32) {
            dbus_uint32_t v = static_cast<dbus_uint32_t>(value);
            dbus_message_append_args(r, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
        } else if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t v = value != 0;
            dbus_message_append_args(r, DBUS_TYPE_BOOLEAN, &v, DBUS_TYPE_INVALID);
        }
        send(r);
    }

    // Flushes at once, so a reply is not held back until the next read_write, then drops this
    // side's reference.
    void send(DBusMessage* message) {
        dbus_connection_send(c_, message, nullptr);
        dbus_connection_flush(c_);
        dbus_message_unref(message);
    }

    // A signal with one argument, sent from the answer's path and interface; a destination sends
    // it to that one name only.
    void signal(const BusAnswer& a, const char* member, int type, const void* value,
                const char* destination = nullptr) {
        DBusMessage* s = dbus_message_new_signal(a.path, a.interface, member);
        dbus_message_append_args(s, type, value, DBUS_TYPE_INVALID);
        if (destination) dbus_message_set_destination(s, destination);
        send(s);
    }

    void fire(const BusAnswer& a, std::uint32_t id, Watch& w) {
        w.fired = true;
        dbus_uint32_t v = id;
        signal(a, "WatchFired", DBUS_TYPE_UINT32, &v, w.maker.c_str());
    }

    // Counts every method call. The first answer whose interface and path match takes the call: an
    // idle monitor answers any member there, while the other kinds also need the member to match.
    void handle(DBusMessage* message) {
        if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
        calls_->fetch_add(1);
        for (std::size_t i = 0; i < answers_.size(); ++i) {
            const BusAnswer& a = answers_[i];
            if (!dbus_message_has_interface(message, a.interface) || !dbus_message_has_path(message, a.path))
                continue;
            if (a.kind == BusAnswer::IdleMonitor) return monitor(message, a, i);
            if (!dbus_message_has_member(message, a.method)) continue;
            if (a.kind == BusAnswer::IdleTime32) return reply(message, a, DBUS_TYPE_UINT32, idle_ms(i));
            dbus_uint32_t flags = 0;
            DBusError error;
            dbus_error_init(&error);
            // A call without a uint32 argument fails to parse and falls back to whether the value
            // is non-zero. With one, e.g. value 4 and flags 6 share bit 4 and answer true, while
            // flags 1 answers false.
            const bool has_flags =
                dbus_message_get_args(message, &error, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
            dbus_error_free(&error);
            return reply(message, a, DBUS_TYPE_BOOLEAN,
                         has_flags ? (values_[i] & flags) != 0 : values_[i] != 0);
        }
        // No answer matched, so the caller gets an UnknownMethod error.
        send(dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not a method of this stand-in"));
    }

    void monitor(DBusMessage* message, const BusAnswer& a, std::size_t i) {
        if (dbus_message_has_member(message, "GetIdletime"))
            return reply(message, a, DBUS_TYPE_UINT64, idle_ms(i));
        if (dbus_message_has_member(message, "AddIdleWatch") ||
            dbus_message_has_member(message, "AddUserActiveWatch")) {
            dbus_uint64_t interval = 0;
            DBusError error;
            dbus_error_init(&error);
            // Only AddIdleWatch needs an interval; a user-active watch keeps interval 0.
            if (dbus_message_has_member(message, "AddIdleWatch") &&
                !dbus_message_get_args(message, &error, DBUS_TYPE_UINT64, &interval, DBUS_TYPE_INVALID)) {
                dbus_error_free(&error);
                return send(dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "an interval, uint64"));
            }
            // Ids start at 1 and are never reused.
            const std::uint32_t id = ++last_id_;
            watches_[id] = {interval, dbus_message_get_sender(message)};
            reply(message, a, DBUS_TYPE_UINT32, id);
            // A watch for a time already passed fires at once.
            if (interval != 0 && idle_ms(i) >= interval) fire(a, id, watches_[id]);
            return;
        }
        if (dbus_message_has_member(message, "RemoveWatch")) {
            dbus_uint32_t id = 0;
            DBusError error;
            dbus_error_init(&error);
            // A missing or unknown id is ignored and still gets an empty reply.
            dbus_message_get_args(message, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
            dbus_error_free(&error);
            watches_.erase(id);
            return reply(message, a);
        }
        send(dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not a method of this stand-in"));
    }

    // Only the first idle monitor answer fires and times watches; answers_.size() means there is
    // none.
    std::size_t monitor_index() const {
        for (std::size_t i = 0; i < answers_.size(); ++i)
            if (answers_[i].kind == BusAnswer::IdleMonitor) return i;
        return answers_.size();
    }

    void fire_due_idle_watches() {
        const std::size_t i = monitor_index();
        if (i == answers_.size()) return;
        for (auto& [id, w] : watches_)
            if (w.interval_ms != 0 && !w.fired && idle_ms(i) >= w.interval_ms) fire(answers_[i], id, w);
    }

    int next_idle_watch_ms() const {
        const std::size_t i = monitor_index();
        int wait = -1;
        if (i == answers_.size()) return wait;
        for (const auto& [id, w] : watches_) {
            if (w.interval_ms == 0 || w.fired) continue;
            // Time left plus one millisecond, so poll wakes after the watch is due rather than
            // just before. E.g. interval 3000 with 2500 ms idle waits 501 ms.
            const int left = static_cast<int>(w.interval_ms - std::min(w.interval_ms, idle_ms(i))) + 1;
            wait = wait < 0 ? left : std::min(wait, left);
        }
        return wait;
    }

    // Sets every Inhibit answer to the new value. HasInhibitChanged is sent only when the value
    // flips between zero and non-zero, and InhibitorRemoved and InhibitorAdded on any change.
    void set(std::uint64_t value) {
        for (std::size_t i = 0; i < answers_.size(); ++i) {
            const BusAnswer& a = answers_[i];
            if (a.kind != BusAnswer::Inhibit) continue;
            const std::uint64_t before = values_[i];
            values_[i] = value;
            if (a.signals == BusAnswer::HasInhibitChanged && (before != 0) != (value != 0)) {
                dbus_bool_t v = value != 0;
                signal(a, "HasInhibitChanged", DBUS_TYPE_BOOLEAN, &v);
            } else if (a.signals == BusAnswer::InhibitorAddedRemoved && before != value) {
                // The one inhibitor goes, and one with the new flags comes.
                const std::string gone = std::string(a.path) + "/Inhibitor" + std::to_string(inhibitor_);
                const char* path = gone.c_str();
                // Removed is sent only if an inhibitor existed, and Added only for a non-zero
                // value. The counter moves either way, so each new inhibitor gets a fresh path.
                if (before != 0) signal(a, "InhibitorRemoved", DBUS_TYPE_OBJECT_PATH, &path);
                const std::string made = std::string(a.path) + "/Inhibitor" + std::to_string(++inhibitor_);
                path = made.c_str();
                if (value != 0) signal(a, "InhibitorAdded", DBUS_TYPE_OBJECT_PATH, &path);
            }
        }
    }

    // Input resets every answer's idle start and rearms idle watches, then fires and removes each
    // user-active watch.
    void input() {
        const std::size_t i = monitor_index();
        // Idle starts reset even without a monitor, so IdleTime32 answers restart from 0 too.
        for (auto& since : idle_since_) since = Clock::now();
        if (i == answers_.size()) return;
        std::vector<std::uint32_t> active;
        for (auto& [id, w] : watches_) {
            if (w.interval_ms == 0) active.push_back(id);
            w.fired = false;
        }
        // A user-active watch fires once.
        for (const std::uint32_t id : active) {
            fire(answers_[i], id, watches_[id]);
            watches_.erase(id);
        }
    }

    DBusConnection* c_;
    // Held by reference, so the vector must outlive this object, as main's vector does.
    const std::vector<BusAnswer>& answers_;
    std::atomic<int>* calls_;
    std::vector<std::uint64_t> values_;
    std::vector<Clock::time_point> idle_since_;
    std::map<std::uint32_t, Watch> watches_;
    std::uint32_t last_id_ = 0;
    int inhibitor_ = 0;
};

void serve(const std::string& address, const std::vector<BusAnswer>& answers, int ready, int control,
           std::atomic<int>* calls) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    // Registration is skipped if the connection could not be opened; every later step checks
    // owned.
    bool owned = c != nullptr && dbus_bus_register(c, &error);
    dbus_error_free(&error);
    for (const auto& a : answers) {
        // The previous owner's names are freed once the bus sees it gone.
        bool got = false;
        // Up to 100 tries 20 ms apart, about 2 s per name, because DO_NOT_QUEUE gives up at once
        // while an earlier owner still holds the name.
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
    // After writing '0', or when the write fails, the function returns without serving.
    if (write(ready, &ok, 1) != 1 || !owned) return;
    close(ready);
    Served(c, answers, calls).run(control);
}

}  // namespace
}  // namespace wempo::testing

int main(int argc, char** argv) {
    using namespace wempo::testing;
    // Four fixed arguments, then whole groups of kBusAnswerWords words; any other count exits with
    // 2.
    if (argc < 5 || (argc - 5) % kBusAnswerWords != 0) return 2;
    const std::vector<std::string> words(argv + 5, argv + argc);
    std::vector<BusAnswer> answers;
    // from_words keeps pointers into words, which lives until main returns, so the answers stay
    // valid while serving.
    for (std::size_t at = 0; at < words.size(); at += kBusAnswerWords) answers.push_back(from_words(&words[at]));
    // The counter is shared with another process through memory, which needs a lock-free atomic.
    static_assert(std::atomic<int>::is_always_lock_free);
    // Maps the start of the CALLS file so each increment is visible to the process that passed the
    // descriptor.
    void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED, std::atoi(argv[4]), 0);
    if (shared == MAP_FAILED) return 2;
    serve(argv[1], answers, std::atoi(argv[2]), std::atoi(argv[3]), static_cast<std::atomic<int>*>(shared));
    return 0;
}
