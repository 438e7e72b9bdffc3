#include "core/idle_alarm.h"

#include <limits>

namespace wempo {

bool IdleAlarm::want_limit(std::uint64_t limit_seconds) {
    constexpr std::uint64_t kTop = std::numeric_limits<std::int64_t>::max();
    const auto ms = static_cast<std::int64_t>(limit_seconds > kTop / 1000 ? kTop : limit_seconds * 1000);
    if (limit_ms_ == ms) return false;
    limit_ms_ = ms;
    away_ = false;
    answered_ = false;
    return true;
}

IdleAlarm::Trigger IdleAlarm::wanted() const {
    // Away: wait for the counter to drop below the limit; otherwise for it to reach it.
    if (away_) return {Trigger::Test::AtMost, *limit_ms_ - 1};
    return {Trigger::Test::AtLeast, *limit_ms_};
}

std::optional<IdleAlarm::Trigger> IdleAlarm::due() const {
    if (!limit_ms_) return std::nullopt;
    const Trigger want = wanted();
    if (sent_ == want) return std::nullopt;
    return want;
}

void IdleAlarm::sent(const Trigger& trigger) { sent_ = trigger; }

void IdleAlarm::settled(const Trigger& trigger) {
    if (!limit_ms_ || sent_ != trigger) return;
    // The setting must be one for the current limit, not for one asked before it.
    const bool for_limit = trigger.test == Trigger::Test::AtLeast ? trigger.value == *limit_ms_
                                                                  : trigger.value == *limit_ms_ - 1;
    if (for_limit) answered_ = true;
}

void IdleAlarm::fired(std::int64_t counter_value, std::int64_t alarm_value, MonoTime at) {
    if (!limit_ms_ || !sent_ || alarm_value != sent_->value) return;
    if (sent_->test == Trigger::Test::AtLeast) {
        // Set for a limit asked before this one: its answer is not this limit's.
        if (sent_->value != *limit_ms_ || counter_value < alarm_value) return;
        away_ = true;
        away_counter_ms_ = counter_value;
        away_at_ = at;
    } else {
        if (sent_->value != *limit_ms_ - 1 || counter_value > alarm_value) return;
        away_ = false;
    }
}

void IdleAlarm::lost() {
    sent_.reset();
    answered_ = false;
    away_ = false;
}

std::uint64_t IdleAlarm::idle_seconds(MonoTime now) const {
    if (!away_) return 0;
    const auto since = now > away_at_ ? std::chrono::duration_cast<Millis>(now - away_at_).count() : 0;
    const std::int64_t counter = away_counter_ms_ > 0 ? away_counter_ms_ : 0;
    return (static_cast<std::uint64_t>(counter) + static_cast<std::uint64_t>(since)) / 1000;
}

}  // namespace wempo
