// The idle-inhibition services, followed on the kept session-bus connection.
// GNOME's session manager signals each inhibitor added or removed, and is then
// asked once; KDE's power management tells the new answer in its signal.
#include <array>
#include <string>

#include "core/inhibit_answer.h"
#include "platform/inhibit_session_bus.h"
#include "platform/session_bus.h"

namespace wempo::platform {

namespace {

// GsmInhibitorFlag: inhibit the session being marked as idle.
constexpr std::uint32_t kInhibitIdle = 8;

// One service that may say whether idling is inhibited: the method to call, how it tells of a
// change, and its last known answer.
struct Source {
    // Its service, path and interface also pick out the signals and owner changes that belong to
    // this source.
    BusMethod ask;
    // The call's single argument: the idle flag for GNOME, none for KDE's HasInhibit.
    std::optional<BusArgument> argument;
    // The signals that say something changed (the first carries the answer
    // when `told_in_signal`).
    std::vector<const char*> signals;
    // True when the signal itself carries the new boolean (KDE); false when a signal only means
    // the method must be asked again (GNOME).
    bool told_in_signal;
    // Under the bus's mutex.
    InhibitAnswer answer;
    // The reason kept from the last failed call or departure, handed out by inhibited() when no
    // source answers.
    NoAnswer why;
};

// Fed by the session bus through the BusWatcher calls; every change to a Source's answer or why is
// made through with_bus_locked.
class InhibitWatcher final : public BusWatcher {
public:
    static InhibitWatcher& instance() {
        // Never deleted, so the Sources that pending calls hold by reference outlive any reply.
        static InhibitWatcher* watcher = new InhibitWatcher();
        return *watcher;
    }

    // When the bus is not ready, only its reason is appended; otherwise one NoAnswer per source is
    // appended until a source answers.
    std::optional<bool> inhibited(std::vector<NoAnswer>& why) {
        SessionBus& bus = SessionBus::instance();
        std::unique_lock<std::mutex> lock(bus.mutex());
        NoAnswer unready;
        if (!bus.ready(*this, lock, unready)) {
            why.push_back(unready);
            return std::nullopt;
        }
        // GNOME comes first in sources_, so its answer wins when both services answer.
        for (const Source& s : sources_) {
            if (const std::optional<bool> answer = s.answer.answer()) return answer;
            // One that has not answered yet is no failure (yet): its call fails in time if it never does.
            why.push_back(s.answer.first_answer_due() ? NoAnswer{} : s.why);
        }
        return std::nullopt;
    }

    // Each source's owner is followed and its change signals are matched by sender, path,
    // interface and member.
    void connected(SessionBus& bus) override {
        for (Source& s : sources_) {
            bus.follow(s.ask.service);
            for (const char* member : s.signals)
                bus.listen(std::string("type='signal',sender='") + s.ask.service + "',path='" + s.ask.path +
                           "',interface='" + s.ask.interface + "',member='" + member + "'");
        }
        // Asked after the rules: a change from now on is told.
        for (Source& s : sources_) ask(bus, s, with_bus_locked([&] { return s.answer.appeared(); }));
    }

    // Each message is checked against both sources; an owner change for a source ends that
    // source's handling of the message.
    void signal(SessionBus& bus, DBusMessage* message) override {
        for (Source& s : sources_) {
            if (const std::optional<bool> present = owner_change(message, s.ask.service)) {
                if (*present) {
                    ask(bus, s, with_bus_locked([&] { return s.answer.appeared(); }));
                } else {
                    with_bus_locked([&] {
                        s.answer.gone();
                        s.why = left_the_bus(s.ask.service).why;
                    });
                }
                continue;
            }
            // A signal from another object path of the same interface is not this source's.
            if (!dbus_message_has_path(message, s.ask.path)) continue;
            for (const char* member : s.signals) {
                if (!dbus_message_is_signal(message, s.ask.interface, member)) continue;
                // A signal without a boolean is dropped and the last answer stands.
                if (s.told_in_signal) {
                    if (const std::optional<bool> value = boolean_value(message))
                        with_bus_locked([&] { s.answer.told(*value); });
                } else if (const std::optional<std::uint64_t> question =
                               with_bus_locked([&] { return s.answer.changed(); })) {
                    ask(bus, s, *question);
                }
            }
        }
    }

    // Nothing here waits on a timer.
    void woken(SessionBus&) override {}

    // With the connection gone, every source forgets its answer.
    void lost() override {
        with_bus_locked([&] {
            for (Source& s : sources_) s.answer.gone();
        });
    }

    // True once no source still owes its first answer.
    bool settled() const override {
        for (const Source& s : sources_)
            if (s.answer.first_answer_due()) return false;
        return true;
    }

private:
    // Both Sources start with an empty answer and reason.
    InhibitWatcher()
        : sources_{Source{{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                           "org.gnome.SessionManager", "IsInhibited"},
                          BusArgument{DBUS_TYPE_UINT32, kInhibitIdle},
                          {"InhibitorAdded", "InhibitorRemoved"},
                          false,
                          {},
                          {}},
                   Source{{"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
                           "org.freedesktop.PowerManagement.Inhibit", "HasInhibit"},
                          std::nullopt,
                          {"HasInhibitChanged"},
                          true,
                          {},
                          {}}} {}

    // The reply callback holds `s` by reference, which stays valid because the watcher is never
    // deleted.
    void ask(SessionBus& bus, Source& s, std::uint64_t question) {
        bus.call(s.ask, s.argument, [&s, question](DBusMessage* reply, const BusError* error) {
            // A reply without a boolean counts as a failure and is reported as wrong_answer.
            const std::optional<bool> value = reply ? boolean_value(reply) : std::nullopt;
            const BusError failed = error ? *error : wrong_answer(s.ask.service);
            with_bus_locked([&] {
                if (value)
                    s.answer.answered(question, *value);
                else if (s.answer.failed(question))
                    s.why = failed.why;
            });
        });
    }

    std::array<Source, 2> sources_;
};

}  // namespace

std::optional<bool> session_bus_idle_inhibited(std::vector<NoAnswer>& why) {
    return InhibitWatcher::instance().inhibited(why);
}

}  // namespace wempo::platform
