/*
 * Checks IdleAlarm, which turns an idle counter and its alarm, both in milliseconds, into idle
 * seconds against a limit given in seconds. want_limit sets the limit and says whether it changed.
 * due gives the trigger to set, or nothing. sent and settled record that a trigger went out and
 * that the server answered after it. fired takes an event's counter, the alarm's value and its
 * steady time. Once away, the trigger turns round to one millisecond below the limit so that the
 * return is seen, and back again after input. lost keeps only the limit, and the alarm for it is
 * then set again.
 */
#include "core/idle_alarm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace wempo {
namespace {

using std::chrono::milliseconds;
using Trigger = IdleAlarm::Trigger;

// The away trigger: fires when the counter reaches v milliseconds or more.
Trigger at_least(std::int64_t v) { return {Trigger::Test::AtLeast, v}; }
// The return trigger: fires when the counter falls to v milliseconds or less.
Trigger at_most(std::int64_t v) { return {Trigger::Test::AtMost, v}; }

// One step of what the scheduler, the X code and the X server do, and what follows.
struct Step {
    // Each op drives one IdleAlarm call or checks one answer. Fields an op does not use stay at
    // their defaults.
    enum Op { Want, Due, Send, Settle, Fire, Lost, Seconds, Answered } op;
    std::uint64_t limit = 0;         // Want
    bool flag = false;               // Want: a change; Answered: known
    std::optional<Trigger> trigger;  // Due: what must be set (none: nothing); Send: what due() gives
    std::int64_t counter = 0;        // Fire
    std::int64_t alarm_value = 0;    // Fire
    std::int64_t at_ms = 0;          // Fire, Seconds
    std::uint64_t seconds = 0;       // Seconds
};

// Value-initialises every field, so each helper sets only what its op uses.
Step make(Step::Op op) {
    Step s{};
    s.op = op;
    return s;
}
Step want(std::uint64_t limit, bool changed) {
    Step s = make(Step::Want);
    s.limit = limit;
    s.flag = changed;
    return s;
}
Step due(std::optional<Trigger> t) {
    Step s = make(Step::Due);
    s.trigger = t;
    return s;
}
// Takes what due() gives, which must be `t`, and sends it.
Step send(Trigger t) {
    Step s = make(Step::Send);
    s.trigger = t;
    return s;
}
// The server answered after the last setting sent.
Step settle() { return make(Step::Settle); }
// counter and alarm_value are the event's milliseconds; at_ms is its steady time from the origin.
Step fire(std::int64_t counter, std::int64_t alarm_value, std::int64_t at_ms) {
    Step s = make(Step::Fire);
    s.counter = counter;
    s.alarm_value = alarm_value;
    s.at_ms = at_ms;
    return s;
}
Step lost() { return make(Step::Lost); }
// Expects idle_seconds at at_ms from the origin to be seconds.
Step seconds(std::int64_t at_ms, std::uint64_t seconds) {
    Step s = make(Step::Seconds);
    s.at_ms = at_ms;
    s.seconds = seconds;
    return s;
}
Step answered(bool known) {
    Step s = make(Step::Answered);
    s.flag = known;
    return s;
}

TEST(IdleAlarm, AwayReturnAndLimitChanges) {
    // A limit of 9223372036854776 s is 9223372036854776000 ms, past the int64 maximum
    // 9223372036854775807, so its trigger is clamped to kTop, which the counter never reaches.
    constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Away case: the event at 1000 ms holds 300004 ms, so at 1995 ms the time is 300004 + 995 =
    // 300999 ms, 300 s; at 1996 ms it is 301000 ms, 301 s; at 3601000 ms it is 3900004 ms, 3900 s.
    // The return trigger is the limit less 1 ms, 299999 for 300 s, and -1 for a limit of 0, which
    // no counter reaches.
    const Case cases[] = {
        {"nothing is set and nothing known before a limit is asked",
         {due(std::nullopt), seconds(0, 0), answered(false)}},
        {"the first limit: an alarm at it; below it 0, known once the server answered",
         {want(300, true), answered(false), due(at_least(300000)), send(at_least(300000)), due(std::nullopt),
          answered(false), settle(), answered(true), seconds(1000, 0)}},
        {"away: the counter at the event plus the time since, in whole seconds",
         {want(300, true), send(at_least(300000)), settle(), fire(300004, 300000, 1000), seconds(1000, 300),
          seconds(1995, 300), seconds(1996, 301), seconds(3601000, 3900)}},
        {"away, the alarm is set to tell the return: the counter below the limit",
         {want(300, true), send(at_least(300000)), fire(300000, 300000, 0), due(at_most(299999)),
          send(at_most(299999)), due(std::nullopt)}},
        {"input: back to 0, and the alarm set to tell away again",
         {want(60, true), send(at_least(60000)), fire(60001, 60000, 0), send(at_most(59999)),
          fire(0, 59999, 5000), seconds(5000, 0), due(at_least(60000)), send(at_least(60000)),
          fire(60000, 60000, 70000), seconds(70500, 60)}},
        {"a limit already passed fires at once, before the server's answer, with the counter's value",
         {want(60, true), send(at_least(60000)), fire(250000, 60000, 0), settle(), answered(true),
          seconds(0, 250)}},
        {"the same limit again: nothing to set, the answer kept",
         {want(300, true), send(at_least(300000)), settle(), fire(300000, 300000, 0), send(at_most(299999)),
          want(300, false), answered(true), seconds(100000, 400)}},
        {"another limit: the old answer is dropped until the new alarm tells",
         {want(300, true), send(at_least(300000)), settle(), fire(300000, 300000, 0), send(at_most(299999)),
          want(600, true), answered(false), seconds(1000, 0), due(at_least(600000)), send(at_least(600000)),
          settle(), answered(true), fire(600000, 600000, 300000), seconds(300000, 600)}},
        {"events of a setting made for an earlier limit are dropped",
         {want(300, true), send(at_least(300000)), want(600, true), fire(300001, 300000, 0), seconds(0, 0),
          due(at_least(600000)), send(at_least(600000)), fire(300001, 300000, 0), seconds(0, 0),
          fire(600001, 600000, 1000), seconds(1000, 600)}},
        {"the server's answer to a setting for an earlier limit does not answer the new one",
         {want(300, true), send(at_least(300000)), want(600, true), settle(), answered(false),
          send(at_least(600000)), settle(), answered(true)}},
        {"back to the limit the alarm is still set for: nothing to set, known at the next answer",
         {want(300, true), send(at_least(300000)), settle(), want(600, true), want(300, true),
          due(std::nullopt), answered(false), settle(), answered(true)}},
        {"a return event while not away, or an away event below its value, is dropped",
         {want(300, true), send(at_least(300000)), fire(0, 299999, 0), fire(1000, 300000, 0), seconds(0, 0),
          due(std::nullopt)}},
        {"a lost connection forgets everything but the limit, for which the alarm is set again",
         {want(300, true), send(at_least(300000)), settle(), fire(300000, 300000, 0), send(at_most(299999)),
          lost(), seconds(1000, 0), answered(false), fire(0, 299999, 0), due(at_least(300000)),
          send(at_least(300000)), settle(), answered(true), fire(310000, 300000, 0), seconds(0, 310)}},
        {"limit 0: away at once, and nothing below the limit to return to",
         {want(0, true), send(at_least(0)), fire(4000, 0, 0), seconds(0, 4), due(at_most(-1))}},
        {"a limit past 63 bits of milliseconds never fires",
         {want(9223372036854776, true), due(at_least(kTop))}},
    };
    // Each case uses a fresh alarm and a zero steady origin, so every at_ms is an offset from it.
    for (const auto& c : cases) {
        IdleAlarm alarm;
        const MonoTime origin{};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string where = std::string(c.what) + ", step " + std::to_string(i + 1);
            switch (s.op) {
                case Step::Want:
                    EXPECT_EQ(alarm.want_limit(s.limit), s.flag) << where;
                    break;
                case Step::Due:
                    EXPECT_EQ(alarm.due(), s.trigger) << where;
                    break;
                case Step::Send: {
                    const std::optional<Trigger> t = alarm.due();
                    // Stops the case if due gives nothing, since *t would then be read from an
                    // empty optional. After sent, due gives nothing until something changes.
                    ASSERT_EQ(t, s.trigger) << where;
                    alarm.sent(*t);
                    break;
                }
                case Step::Settle:
                    // Settling needs a trigger already sent. Passing it back lets the alarm tell
                    // an answer to the latest setting from one meant for an earlier limit.
                    ASSERT_TRUE(alarm.last_sent()) << where;
                    alarm.settled(*alarm.last_sent());
                    break;
                case Step::Fire:
                    // The alarm value ties the event to the trigger it came from: events from a
                    // trigger set for an earlier limit, or not matching the current state, are
                    // dropped.
                    alarm.fired(s.counter, s.alarm_value, origin + milliseconds(s.at_ms));
                    break;
                case Step::Lost:
                    alarm.lost();
                    break;
                case Step::Seconds:
                    EXPECT_EQ(alarm.idle_seconds(origin + milliseconds(s.at_ms)), s.seconds) << where;
                    break;
                case Step::Answered:
                    EXPECT_EQ(alarm.answered(), s.flag) << where;
                    break;
            }
        }
    }
}

TEST(IdleAlarm, AClockReadingBeforeTheEventCountsAsItsTime) {
    IdleAlarm alarm;
    const MonoTime origin{};
    alarm.want_limit(60);
    alarm.sent(*alarm.due());
    // The event is at 5000 ms, but the reading is at 0. The time since the event is taken as 0,
    // not negative, so 61000 ms gives 61 s.
    alarm.fired(61000, 60000, origin + milliseconds(5000));
    EXPECT_EQ(alarm.idle_seconds(origin), 61u);
}

}  // namespace
}  // namespace wempo
