/*
 * Tests the idle tracker that sits between the scheduler and the compositor's idle notification.
 * timeout_for turns an idle limit in seconds into the protocol's millisecond timeout, at least
 * 1000 and capped at the largest 32-bit value. The scheduler asks for a limit with want_limit,
 * which tells whether a new notification must be made. armed then returns a generation number, and
 * each idled, resumed or measured event is passed with the generation it came from, so events of a
 * notification that is no longer current are dropped. idle_seconds turns what is known into whole
 * idle seconds at a given time.
 */
#include "core/compositor_idle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace wempo {
namespace {

using std::chrono::milliseconds;

TEST(CompositorIdle, TheLimitAsTheProtocolsTimeout) {
    constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
    // 300 s is 300000 ms. 4294967 s is 4294967000 ms, still under 4294967295, while 4294968 s
    // would be 4294968000 ms and is capped.
    const std::pair<std::uint64_t, std::uint32_t> cases[] = {
        {300, 300000},
        {60, 60000},
        {1, 1000},
        {0, 1000},  // a zero timeout would never fire on some compositors
        {4294967, 4294967000u},
        {4294968, kTop},  // past 32 bits of milliseconds (about 49.7 days)
        {std::numeric_limits<std::uint64_t>::max(), kTop},
    };
    for (const auto& [limit, timeout] : cases)
        EXPECT_EQ(CompositorIdle::timeout_for(limit), timeout) << limit;
}

// One step of what the scheduler and the compositor do, and what follows.
struct Step {
    // The kind of step; which of the fields below it uses depends on it.
    enum Op { Want, Arm, Idled, Resumed, Measured, Lost, Seconds } op;
    std::uint64_t value =
        0;  // Want: the limit; Idled/Resumed/Measured: which notification (0 the current, 1 the one before)
    std::int64_t at_ms = 0;    // Idled, Measured and Seconds: the time
    std::uint64_t expect = 0;  // Want: 1 when a notification must be made; Seconds: the idle seconds;
                               // Measured: the idle milliseconds read
};

// The bool becomes 1 or 0 in expect.
Step want(std::uint64_t limit, bool arm) { return {Step::Want, limit, 0, arm ? 1u : 0u}; }
Step arm() { return {Step::Arm}; }
// back picks the generation: 0 the newest armed, 1 the one before.
Step idled(std::int64_t at_ms, std::uint64_t back = 0) { return {Step::Idled, back, at_ms}; }
Step resumed(std::uint64_t back = 0) { return {Step::Resumed, back}; }
Step measured(std::int64_t at_ms, std::uint64_t idle_ms, std::uint64_t back = 0) {
    return {Step::Measured, back, at_ms, idle_ms};
}
Step lost() { return {Step::Lost}; }
Step seconds(std::int64_t at_ms, std::uint64_t s) { return {Step::Seconds, 0, at_ms, s}; }

TEST(CompositorIdle, IdledResumedAndLimitChanges) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // With limit 300 and an idle event at 300000 ms, idle_seconds gives 300 at 300999 and 301 at
    // 301000, and at 3900000 it gives 300 + 3600. A reading of 3600000 ms taken at 100 ms gives
    // 3600 there and 3601 a second later. A reading of 200 ms taken at 60500 is below the 60000 ms
    // timeout and gives 0.
    const Case cases[] = {
        {"nothing is known before the notification is made",
         {seconds(0, 0), want(300, true), want(300, true), seconds(1000, 0), arm(), want(300, false),
          seconds(299000, 0)}},
        {"idled: the timeout plus the time since, in whole seconds",
         {want(300, true), arm(), idled(300000), seconds(300000, 300), seconds(300999, 300),
          seconds(301000, 301), seconds(3900000, 3900)}},
        {"resumed: back to 0, and idled again counts from the new event",
         {want(60, true), arm(), idled(60000), seconds(90000, 90), resumed(), seconds(90001, 0),
          idled(200000), seconds(200500, 60), seconds(260000, 120)}},
        {"a clock reading before the event counts as the event's time",
         {want(60, true), arm(), idled(60000), seconds(59000, 60)}},
        {"the same limit again needs no new notification, and keeps the idle time",
         {want(300, true), arm(), idled(300000), want(300, false), seconds(400000, 400)}},
        {"another limit: a new notification, nothing known until it idles",
         {want(300, true), arm(), idled(300000), want(600, true), seconds(400000, 0), arm(),
          seconds(500000, 0), idled(1100000), seconds(1100000, 600)}},
        {"the old notification's events are dropped, before and after the new one is made",
         {want(300, true), arm(), want(600, true), idled(300000), seconds(300000, 0), arm(), idled(310000, 1),
          seconds(310000, 0), resumed(1), idled(700000), seconds(700000, 600), resumed(1),
          seconds(701000, 601)}},
        {"back to an earlier limit is a change too",
         {want(300, true), arm(), want(600, true), arm(), want(300, true), arm(), idled(300000),
          seconds(300000, 300)}},
        {"a lost connection forgets the idle state",
         {want(300, true), arm(), idled(300000), lost(), seconds(400000, 0), idled(400000),
          seconds(400000, 0)}},
        {"limit 0 arms a one-second notification", {want(0, true), arm(), idled(1000), seconds(3500, 3)}},
        {"the idle time read once it idled is exact from then on",
         {want(60, true), arm(), idled(0), measured(100, 3600000), seconds(100, 3600), seconds(1100, 3601),
          resumed(), seconds(1200, 0)}},
        {"read below the timeout: the user is back",
         {want(60, true), arm(), idled(60000), measured(60500, 200), seconds(60500, 0)}},
        {"a reading before it idled, or of an old notification, counts for nothing",
         {want(60, true), arm(), measured(0, 90000), seconds(0, 0), want(120, true), arm(), idled(120000),
          measured(120000, 500000, 1), seconds(120000, 120)}},
    };
    for (const auto& c : cases) {
        CompositorIdle idle;
        // Generations in the order they were armed, so the newest is last.
        std::vector<std::uint64_t> generations;
        // A default MonoTime serves as time zero; each at_ms is an offset from it.
        const MonoTime origin{};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string where = std::string(c.what) + ", step " + std::to_string(i + 1);
            // Counts back from the newest recorded generation; with too few recorded it gives 0.
            const auto generation = [&] {
                return s.value < generations.size() ? generations[generations.size() - 1 - s.value] : 0;
            };
            switch (s.op) {
                case Step::Want:
                    // want_limit and arm_due must agree, and the timeout must follow timeout_for
                    // of the limit just wanted.
                    EXPECT_EQ(idle.want_limit(s.value), s.expect == 1) << where;
                    EXPECT_EQ(idle.arm_due(), s.expect == 1) << where;
                    EXPECT_EQ(idle.timeout_ms(), CompositorIdle::timeout_for(s.value)) << where;
                    break;
                case Step::Arm:
                    // Keeps the generation armed returns, so later events can name it.
                    generations.push_back(idle.armed());
                    break;
                case Step::Idled:
                    idle.idled(generation(), origin + milliseconds(s.at_ms));
                    break;
                case Step::Resumed:
                    idle.resumed(generation());
                    break;
                case Step::Measured:
                    // expect carries the idle milliseconds read.
                    idle.measured(generation(), s.expect, origin + milliseconds(s.at_ms));
                    break;
                case Step::Lost:
                    idle.lost();
                    break;
                case Step::Seconds:
                    // The expected whole seconds at the step's time.
                    EXPECT_EQ(idle.idle_seconds(origin + milliseconds(s.at_ms)), s.expect) << where;
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace wempo
