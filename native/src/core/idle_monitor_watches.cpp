/*
 * Keeps the state of the idle-monitor watches and says which call the platform code makes next,
 * while the idle time itself is kept in a CompositorIdle. take_arm() hands out the old watches to
 * remove plus a new idle watch, stamped with a generation; replies carrying an older generation
 * are dropped. When the idle watch fires, one user-active watch is added, and then the idle time
 * is read; the user-active watch firing marks the return. appeared() and gone() clear every watch
 * id, and after failed() nothing is asked until appeared() is called again.
 */
#include "core/idle_monitor_watches.h"

namespace wempo {

bool IdleMonitorWatches::want_limit(std::uint64_t limit_seconds) {
    // The wish is kept even with no service, so that appeared() arms at once once the service
    // shows up.
    limit_wanted_ = true;
    const bool new_watch = idle_.want_limit(limit_seconds);
    // True only when this call makes an arm due; one already pending, or no service, gives false.
    if (!new_watch || !present_ || failed_ || arm_due_) return false;
    arm_due_ = true;
    return true;
}

void IdleMonitorWatches::appeared() {
    present_ = true;
    failed_ = false;
    known_ = false;
    idle_watch_ = 0;
    active_watch_ = 0;
    adding_active_watch_ = false;
    idle_.lost();
    // An idle watch is due at once only if a limit was asked for before the service appeared.
    arm_due_ = limit_wanted_;
}

void IdleMonitorWatches::gone() {
    present_ = false;
    known_ = false;
    idle_watch_ = 0;
    active_watch_ = 0;
    adding_active_watch_ = false;
    arm_due_ = false;
    idle_.lost();
}

std::optional<IdleMonitorWatches::Arm> IdleMonitorWatches::take_arm() {
    if (!arm_due_ || !present_ || failed_) return std::nullopt;
    arm_due_ = false;
    Arm arm;
    // Both old ids go to removal, zero ones skipped, and are cleared, so a late WatchFired from
    // them falls through fired() as nothing.
    for (const std::uint32_t id : {idle_watch_, active_watch_})
        if (id != 0) arm.remove.push_back(id);
    idle_watch_ = 0;
    active_watch_ = 0;
    adding_active_watch_ = false;
    arm.interval_ms = idle_.timeout_ms();
    // The generation stored here is the one every later reply must carry to count.
    arm.generation = generation_ = idle_.armed();
    return arm;
}

bool IdleMonitorWatches::armed(std::uint64_t generation, std::uint32_t id) {
    // A reply for an older arm is refused, and the caller then removes that watch.
    if (generation != generation_ || !present_ || failed_) return false;
    idle_watch_ = id;
    known_ = true;
    return true;
}

bool IdleMonitorWatches::failed(std::uint64_t generation) {
    if (generation != generation_ || !present_) return false;
    failed_ = true;
    known_ = false;
    arm_due_ = false;
    idle_.lost();
    return true;
}

IdleMonitorWatches::Then IdleMonitorWatches::fired(std::uint32_t id, MonoTime at) {
    if (id == 0 || !known_) return Then::Nothing;
    if (id == idle_watch_) {
        idle_.idled(generation_, at);
        // With a user-active watch present or on its way, only the idle time is read; otherwise
        // one is added first, and the read follows its reply.
        if (active_watch_ != 0 || adding_active_watch_) return Then::ReadIdletime;
        adding_active_watch_ = true;
        return Then::AddUserActiveWatch;
    }
    if (id == active_watch_) {
        // The user-active watch fires only once, so its id is cleared and the next idle firing
        // adds a new one.
        idle_.resumed(generation_);
        active_watch_ = 0;
    }
    return Then::Nothing;
}

IdleMonitorWatches::Then IdleMonitorWatches::user_active_watch_added(std::uint64_t generation,
                                                                     std::uint32_t id) {
    // A user-active watch made under an older generation is ignored.
    if (generation != generation_ || !known_) return Then::Nothing;
    adding_active_watch_ = false;
    active_watch_ = id;
    return Then::ReadIdletime;
}

void IdleMonitorWatches::idletime_read(std::uint64_t generation, std::uint64_t idle_ms, MonoTime at) {
    if (generation != generation_ || !known_) return;
    idle_.measured(generation, idle_ms, at);
}

}  // namespace wempo
