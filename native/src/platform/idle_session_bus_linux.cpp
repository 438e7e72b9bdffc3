// The idle services of the desktops that have one on the session bus,
// followed on the kept session-bus connection. GNOME's idle monitor fires
// watches (core/idle_monitor_watches.h); KDE's screen saver service tells the
// idle time only when asked (core/polled_idle.h).
#include <chrono>
#include <string>

#include "core/idle_monitor_watches.h"
#include "core/polled_idle.h"
#include "platform/idle_session_bus.h"
#include "platform/session_bus.h"

namespace wempo::platform {

namespace {

// The service's name is its interface's too.
constexpr const char* kMonitor = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
const BusMethod kAddIdleWatch{kMonitor, kMonitorPath, kMonitor, "AddIdleWatch"};
const BusMethod kAddUserActiveWatch{kMonitor, kMonitorPath, kMonitor, "AddUserActiveWatch"};
const BusMethod kRemoveWatch{kMonitor, kMonitorPath, kMonitor, "RemoveWatch"};
const BusMethod kGetIdletime{kMonitor, kMonitorPath, kMonitor, "GetIdletime"};
const BusMethod kSessionIdleTime{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                 "org.freedesktop.ScreenSaver", "GetSessionIdleTime"};

// Steady-clock time, so the idle times worked out from it do not jump when the wall clock is set.
MonoTime now() { return std::chrono::steady_clock::now(); }

// Follows both idle services on the kept session-bus connection. The bus calls connected, signal,
// woken, lost and settled, while idle_seconds is called by the caller's thread; all state below is
// read and changed only under the bus's mutex.
class IdleWatcher final : public BusWatcher {
public:
    // Made with new and never deleted, so the `this` captured by callbacks still waiting on the
    // bus never outlives the object.
    static IdleWatcher& instance() {
        static IdleWatcher* watcher = new IdleWatcher();
        return *watcher;
    }

    // Holds the bus's mutex throughout. It prefers the idle monitor's answer; only while that has
    // none is the screen saver service polled, and its answer or reasons are used instead.
    std::optional<std::uint64_t> idle_seconds(std::uint64_t limit_seconds, std::vector<NoAnswer>& why) {
        SessionBus& bus = SessionBus::instance();
        std::unique_lock<std::mutex> lock(bus.mutex());
        // Its result says whether something must now be sent; the send itself is left to woken on
        // the bus's side.
        bool wake = monitor_.want_limit(limit_seconds);
        NoAnswer unready;
        // Until the bus is ready no service is asked, and the bus's own reason is what the caller
        // reports.
        if (!bus.ready(*this, lock, unready)) {
            why.push_back(unready);
            return std::nullopt;
        }
        const MonoTime at = now();
        std::optional<std::uint64_t> seconds;
        if (monitor_.known()) {
            seconds = monitor_.idle_seconds(at);
        } else {
            // One that has not answered yet is no failure (yet): its call
            // fails in time if it never does.
            why.push_back(monitor_.first_answer_due() ? NoAnswer{} : monitor_why_);
            // A due poll is not sent here: its question number is parked in screen_saver_question_
            // and woken sends it once bus.wake() below runs it.
            if (screen_saver_.ask_due(limit_seconds, at)) {
                screen_saver_question_ = screen_saver_.asking();
                wake = true;
            }
            if (screen_saver_.known())
                seconds = screen_saver_.idle_seconds(limit_seconds, at);
            else
                why.push_back(screen_saver_.first_answer_due() ? NoAnswer{} : screen_saver_why_);
        }
        // One wake covers both a changed limit and a parked question.
        if (wake) bus.wake();
        return seconds;
    }

    // Follows both names so owner-change signals arrive, then reads the state under the lock and
    // makes the calls only after that locked section ends.
    void connected(SessionBus& bus) override {
        bus.follow(kMonitor);
        bus.follow(kSessionIdleTime.service);
        std::optional<IdleMonitorWatches::Arm> arm;
        std::uint64_t question = 0;
        with_bus_locked([&] {
            monitor_.appeared();
            arm = monitor_.take_arm();
            screen_saver_.appeared();
            question = screen_saver_.asking();
            // Cleared because this method asks at once, so a later woken does not send the same
            // question again.
            screen_saver_question_ = 0;
        });
        if (arm) make_watch(bus, *arm);
        ask_screen_saver(bus, question);
    }

    void signal(SessionBus& bus, DBusMessage* message) override {
        // owner_change gives a value only for a name-owner change of that name: true when it
        // appeared, false when it left.
        if (const std::optional<bool> present = owner_change(message, kMonitor)) {
            std::optional<IdleMonitorWatches::Arm> arm;
            with_bus_locked([&] {
                if (*present) {
                    monitor_.appeared();
                    arm = monitor_.take_arm();
                } else {
                    monitor_.gone();
                    monitor_why_ = left_the_bus(kMonitor).why;
                }
            });
            if (arm) make_watch(bus, *arm);
        } else if (const std::optional<bool> there = owner_change(message, kSessionIdleTime.service)) {
            std::uint64_t question = 0;
            with_bus_locked([&] {
                if (*there) {
                    screen_saver_.appeared();
                    question = screen_saver_.asking();
                } else {
                    screen_saver_.gone();
                    screen_saver_why_ = left_the_bus(kSessionIdleTime.service).why;
                }
            });
            if (question != 0) ask_screen_saver(bus, question);
        } else if (dbus_message_is_signal(message, kMonitor, "WatchFired") &&
                   dbus_message_has_path(message, kMonitorPath)) {
            // Sent to the watch's maker alone.
            const std::optional<std::uint64_t> id = unsigned_value(message);
            // A WatchFired without a readable id is dropped.
            if (!id) return;
            IdleMonitorWatches::Then then = IdleMonitorWatches::Then::Nothing;
            std::uint64_t generation = 0;
            with_bus_locked([&] {
                // The generation is taken with the step, so replies to calls made now can be
                // matched to the watches they belong to.
                then = monitor_.fired(static_cast<std::uint32_t>(*id), now());
                generation = monitor_.generation();
            });
            follow_up(bus, then, generation);
        }
    }

    // Runs on the bus's side after bus.wake(); it takes the watch to make and the parked question,
    // each at most once, and sends them outside the lock.
    void woken(SessionBus& bus) override {
        std::optional<IdleMonitorWatches::Arm> arm;
        std::uint64_t question = 0;
        with_bus_locked([&] {
            arm = monitor_.take_arm();
            question = screen_saver_question_;
            screen_saver_question_ = 0;
        });
        if (arm) make_watch(bus, *arm);
        if (question != 0) ask_screen_saver(bus, question);
    }

    // With the connection gone both services count as absent and a parked question is dropped;
    // connected starts them over.
    void lost() override {
        with_bus_locked([&] {
            monitor_.gone();
            screen_saver_.gone();
            screen_saver_question_ = 0;
        });
    }

    // Settled once neither service still owes its first answer.
    bool settled() const override {
        return !monitor_.first_answer_due() && !screen_saver_.first_answer_due();
    }

private:
    IdleWatcher() = default;

    // A call for the watches of `generation` failed: nothing is known.
    void monitor_failed(std::uint64_t generation, const BusError& error) {
        // The reason is kept only when monitor_.failed accepts the generation, so a late failure
        // from older watches does not replace the current reason.
        with_bus_locked([&] {
            if (monitor_.failed(generation)) monitor_why_ = error.why;
        });
    }

    // Removes the watches listed in arm.remove with plain sends that expect no reply, then adds
    // one idle watch for arm.interval_ms.
    void make_watch(SessionBus& bus, const IdleMonitorWatches::Arm& arm) {
        for (const std::uint32_t id : arm.remove) bus.send(kRemoveWatch, BusArgument{DBUS_TYPE_UINT32, id});
        const std::uint64_t generation = arm.generation;
        bus.call(kAddIdleWatch, BusArgument{DBUS_TYPE_UINT64, arm.interval_ms},
                 [this, &bus, generation](DBusMessage* reply, const BusError* error) {
                     // A null reply means the call failed; a reply whose value cannot be read
                     // counts as the wrong answer.
                     const std::optional<std::uint64_t> id = reply ? unsigned_value(reply) : std::nullopt;
                     if (!id) return monitor_failed(generation, error ? *error : wrong_answer(kMonitor));
                     const bool counts = with_bus_locked(
                         [&] { return monitor_.armed(generation, static_cast<std::uint32_t>(*id)); });
                     // One asked for before the limit changed.
                     if (!counts) bus.send(kRemoveWatch, BusArgument{DBUS_TYPE_UINT32, *id});
                 });
    }

    // Each step's reply leads to the next: the AddUserActiveWatch reply goes back into follow_up
    // with the step that user_active_watch_added returns, while GetIdletime ends the chain by
    // storing the idle milliseconds.
    void follow_up(SessionBus& bus, IdleMonitorWatches::Then then, std::uint64_t generation) {
        using Then = IdleMonitorWatches::Then;
        if (then == Then::AddUserActiveWatch) {
            bus.call(kAddUserActiveWatch, std::nullopt,
                     [this, &bus, generation](DBusMessage* reply, const BusError* error) {
                         const std::optional<std::uint64_t> id = reply ? unsigned_value(reply) : std::nullopt;
                         if (!id) return monitor_failed(generation, error ? *error : wrong_answer(kMonitor));
                         follow_up(bus, with_bus_locked([&] {
                                       return monitor_.user_active_watch_added(
                                           generation, static_cast<std::uint32_t>(*id));
                                   }),
                                   generation);
                     });
        } else if (then == Then::ReadIdletime) {
            bus.call(
                kGetIdletime, std::nullopt, [this, generation](DBusMessage* reply, const BusError* error) {
                    const std::optional<std::uint64_t> idle_ms = reply ? unsigned_value(reply) : std::nullopt;
                    if (!idle_ms) return monitor_failed(generation, error ? *error : wrong_answer(kMonitor));
                    with_bus_locked([&] { monitor_.idletime_read(generation, *idle_ms, now()); });
                });
        }
    }

    // The question number goes with the call, so answered and failed can tell which poll this
    // reply belongs to.
    void ask_screen_saver(SessionBus& bus, std::uint64_t question) {
        bus.call(kSessionIdleTime, std::nullopt, [this, question](DBusMessage* reply, const BusError* error) {
            const std::optional<std::uint64_t> idle_ms = reply ? unsigned_value(reply) : std::nullopt;
            // Worked out before the lock so the locked section only stores results.
            const BusError failed = error ? *error : wrong_answer(kSessionIdleTime.service);
            with_bus_locked([&] {
                if (idle_ms) {
                    screen_saver_.answered(question, *idle_ms, now());
                } else if (screen_saver_.failed(question)) {
                    screen_saver_why_ = failed.why;
                }
            });
        });
    }

    // Under the bus's mutex.
    IdleMonitorWatches monitor_;
    // Why the idle monitor last failed or left the bus; reported while the monitor has no answer.
    NoAnswer monitor_why_;
    PolledIdle screen_saver_;
    // The same for the screen saver service.
    NoAnswer screen_saver_why_;
    std::uint64_t screen_saver_question_ = 0;  // asked for by a question, not sent yet
};

}  // namespace

// Every call goes to the single IdleWatcher, so the watches and polls are shared across callers.
std::optional<std::uint64_t> session_bus_idle_seconds(std::uint64_t limit_seconds,
                                                      std::vector<NoAnswer>& why) {
    return IdleWatcher::instance().idle_seconds(limit_seconds, why);
}

}  // namespace wempo::platform
