#pragma once
// Idle time from GNOME's idle monitor (org.gnome.Mutter.IdleMonitor), which
// tells it through watches: an idle watch fires each time there was no input
// for its interval, and a user-active watch fires once, at the next input.
// The interval is the away limit, so the idle time is known exactly as the
// compositor's idle notification tells it (core/compositor_idle.h): 0 below
// the limit, then the limit plus the time since. A watch made while the user
// is long gone fires at once, so the idle time is read once when it fires,
// after the user-active watch is made: that also tells a return between the
// two. Another limit needs another idle watch; the old ones are removed.
// The platform code feeds this the replies and signals with its own clock
// readings, and sends what this says; this holds no lock and calls nothing.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/compositor_idle.h"

namespace wempo {

class IdleMonitorWatches {
public:
    // An idle watch to make: remove the watches `remove`, then add one with
    // `interval_ms`; its reply comes back with `generation`.
    struct Arm {
        std::uint64_t generation = 0;
        std::uint32_t interval_ms = 0;
        std::vector<std::uint32_t> remove;
    };
    // What to ask after a watch fired or was made.
    enum class Then { Nothing, AddUserActiveWatch, ReadIdletime };

    // The scheduler's limit for this pass. True when a new idle watch became
    // due with it (the service is there and the limit changed).
    bool want_limit(std::uint64_t limit_seconds);
    // The service is there (the connection was made, or it took its name):
    // it holds no watch of ours; one is due once a limit is wanted.
    void appeared();
    // It left, or the connection broke: nothing is known.
    void gone();
    // The idle watch to make now, if one is due.
    std::optional<Arm> take_arm();
    // The idle watch of `generation` is made as `id`. False when another
    // was asked for since: that one is to be removed.
    bool armed(std::uint64_t generation, std::uint32_t id);
    // A call for `generation` failed: nothing is known, nothing is asked
    // until the service appears anew. True when `generation` is the current one.
    bool failed(std::uint64_t generation);
    // WatchFired(id) at `at`.
    Then fired(std::uint32_t id, MonoTime at);
    Then user_active_watch_added(std::uint64_t generation, std::uint32_t id);
    void idletime_read(std::uint64_t generation, std::uint64_t idle_ms, MonoTime at);

    std::uint64_t generation() const { return generation_; }
    // An idle watch was made since it appeared: its answer counts (0 while
    // one for another limit is being made).
    bool known() const { return known_; }
    // Waiting for the first idle watch since it appeared.
    bool first_answer_due() const { return present_ && !failed_ && !known_; }
    std::uint64_t idle_seconds(MonoTime now) const { return known() ? idle_.idle_seconds(now) : 0; }

private:
    CompositorIdle idle_;
    bool limit_wanted_ = false;
    bool present_ = false;
    bool failed_ = false;
    bool known_ = false;
    bool arm_due_ = false;
    std::uint64_t generation_ = 0;  // of the idle watch asked for last
    std::uint32_t idle_watch_ = 0;
    std::uint32_t active_watch_ = 0;
    bool adding_active_watch_ = false;
};

}  // namespace wempo
