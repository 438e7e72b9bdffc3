#pragma once
// Idle time from one alarm on the X server's IDLETIME counter (milliseconds
// since the last input). The alarm is set to tell "away" (the counter is at
// least the away limit), and once that fired, to tell the return (the counter
// is below the limit again, which only input does); then "away" again.
// Comparison tests fire at once when they already hold, so an alarm set late
// (after input came, or with a limit already passed) still fires, and nothing
// is missed between two settings. The event carries the counter's value, from
// which the idle time is known to the millisecond; below the limit the answer
// is 0, as good as the real time for the away test.
//
// The X code feeds this the scheduler's limit, what it sent and the server's
// events with its own clock readings; this holds no lock and calls nothing.
#include <cstdint>
#include <optional>

#include "core/clock.h"

namespace wempo {

class IdleAlarm {
public:
    // What the alarm is set to: fire when the counter is at least `value`
    // (a positive comparison), or at most `value` (a negative one).
    struct Trigger {
        enum class Test { AtLeast, AtMost } test = Test::AtLeast;
        std::int64_t value = 0;
        bool operator==(const Trigger&) const = default;
    };

    // The scheduler's limit for this pass. True when it differs from the one
    // before: the answer for it is known once settled() follows the next
    // setting of the alarm.
    bool want_limit(std::uint64_t limit_seconds);

    // What the alarm must be set to now; none when it is set as wanted (or no
    // limit was asked for yet).
    std::optional<Trigger> due() const;
    // `trigger` (from due()) is on its way to the server.
    void sent(const Trigger& trigger);
    const std::optional<Trigger>& last_sent() const { return sent_; }
    // The server answered a request made after `trigger` was sent, and every
    // event before that answer was given to fired(): an alarm that held at
    // once has fired by now, so what is kept is the answer for the limit.
    void settled(const Trigger& trigger);
    // The answer for the current limit is known.
    bool answered() const { return answered_; }

    // An alarm event: the counter's value when it fired and the value the
    // alarm was set to. One that does not belong to the setting last sent is
    // dropped.
    void fired(std::int64_t counter_value, std::int64_t alarm_value, MonoTime at);

    // The connection is gone, and the alarm with it: nothing is known until
    // it is set again.
    void lost();

    // Whole seconds of idle time at `now`: 0 while the user was active within
    // the limit (or nothing is known).
    std::uint64_t idle_seconds(MonoTime now) const;

private:
    Trigger wanted() const;

    std::optional<std::int64_t> limit_ms_;  // none before the first question
    std::optional<Trigger> sent_;           // what the alarm was last set to
    bool answered_ = false;
    bool away_ = false;
    std::int64_t away_counter_ms_ = 0;  // the counter when "away" fired
    MonoTime away_at_{};
};

}  // namespace wempo
