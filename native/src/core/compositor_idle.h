#pragma once
// Idle time from a Wayland compositor's idle notification. The compositor
// tells only two things: "idled", once there was no input for the timeout the
// notification was made with, and "resumed", at the next input after that.
// With the away limit as the timeout, the idle time is the time since "idled"
// plus the timeout; before "idled" the last input lies within the limit, which
// for the away test is as good as 0. A notification counts its timeout from
// the last input or from when it was made, so another limit needs another
// notification, and until that one idles nothing is known. The Wayland code
// feeds this the events, each tagged with the notification it came from, and
// its own clock readings; this holds no lock and calls nothing.
#include <cstdint>

#include "core/clock.h"

namespace wempo {

class CompositorIdle {
public:
    // The protocols' timeout for an away limit: milliseconds in 32 bits,
    // at least one second (a zero timeout disarms some compositors' timers).
    static std::uint32_t timeout_for(std::uint64_t limit_seconds);

    // The scheduler's limit for this pass. True when a notification with
    // timeout_ms() must be made: none was asked for yet, or the limit changed.
    bool want_limit(std::uint64_t limit_seconds);
    // A notification for the wanted limit is wanted but not made yet.
    bool arm_due() const { return arm_due_; }
    std::uint32_t timeout_ms() const { return wanted_timeout_ms_; }

    // The wanted notification is made now; its events carry the number returned.
    std::uint64_t armed();
    // Events of the notification `generation`; those of one made before the
    // current one are dropped.
    void idled(std::uint64_t generation, MonoTime at);
    void resumed(std::uint64_t generation);
    // The idle time as read at `at` once the notification `generation` idled
    // (a service that tells it on request, GNOME's idle monitor): exact from
    // then on, which matters when the user was long gone before the
    // notification was made. Below the timeout the user is back already.
    void measured(std::uint64_t generation, std::uint64_t idle_ms, MonoTime at);
    // The notification is gone (the connection dropped): nothing is known.
    void lost();

    // Whole seconds of idle time at `now`, as far as the events tell.
    std::uint64_t idle_seconds(MonoTime now) const;

private:
    std::uint32_t wanted_timeout_ms_ = 0;
    bool arm_due_ = false;
    std::uint64_t generation_ = 0;  // of the current notification; 0 before the first
    std::uint32_t armed_timeout_ms_ = 0;
    bool idle_ = false;
    MonoTime idled_at_{};
};

}  // namespace wempo
