/*
 * Tracks the current idle notification: want_limit says when one must be made, armed numbers it,
 * events count only for that number while no new one is due, and idle_seconds reads the result.
 */
#include "core/compositor_idle.h"

#include <algorithm>
#include <limits>

namespace wempo {

std::uint32_t CompositorIdle::timeout_for(std::uint64_t limit_seconds) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    // Saturates instead of overflowing, and the clamp lifts 0 to one second: 0 gives 1000, 5000000
    // gives the 32-bit maximum.
    const std::uint64_t millis = limit_seconds > kMax / 1000 ? kMax : limit_seconds * 1000;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(millis, 1000, kMax));
}

bool CompositorIdle::want_limit(std::uint64_t limit_seconds) {
    const std::uint32_t timeout = timeout_for(limit_seconds);
    // Same timeout as the notification already made, so nothing to do.
    if (generation_ != 0 && !arm_due_ && timeout == wanted_timeout_ms_) return false;
    if (arm_due_ && timeout == wanted_timeout_ms_) return true;
    wanted_timeout_ms_ = timeout;
    arm_due_ = true;
    idle_ = false;
    return true;
}

std::uint64_t CompositorIdle::armed() {
    arm_due_ = false;
    armed_timeout_ms_ = wanted_timeout_ms_;
    idle_ = false;
    // Numbers start at 1, so 0 never tags a notification.
    return ++generation_;
}

void CompositorIdle::idled(std::uint64_t generation, MonoTime at) {
    if (generation != generation_ || arm_due_) return;
    idle_ = true;
    idled_at_ = at;
}

void CompositorIdle::resumed(std::uint64_t generation) {
    if (generation != generation_) return;
    idle_ = false;
}

void CompositorIdle::measured(std::uint64_t generation, std::uint64_t idle_ms, MonoTime at) {
    if (generation != generation_ || arm_due_ || !idle_) return;
    if (idle_ms < armed_timeout_ms_) {
        idle_ = false;
        return;
    }
    // As if it had idled when the idle time reached the timeout.
    idled_at_ = at - Millis(static_cast<Millis::rep>(std::min<std::uint64_t>(
                         idle_ms - armed_timeout_ms_, std::numeric_limits<std::uint32_t>::max())));
}

void CompositorIdle::lost() {
    idle_ = false;
    arm_due_ = wanted_timeout_ms_ != 0;
}

std::uint64_t CompositorIdle::idle_seconds(MonoTime now) const {
    if (!idle_ || arm_due_) return 0;
    const auto since = now > idled_at_ ? std::chrono::duration_cast<Millis>(now - idled_at_).count() : 0;
    // Idled 30 s ago with a 300000 ms timeout gives 330.
    return (static_cast<std::uint64_t>(since) + armed_timeout_ms_) / 1000;
}

}  // namespace wempo
