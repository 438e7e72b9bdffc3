/*
 * Drives IdleMonitorWatches through scripted event sequences and checks what it answers at each
 * step. Each case starts from a fresh object, and each Step is one call: the limit being wanted,
 * the service appearing or leaving, a watch request being taken, the service's replies, watches
 * firing and idle-time reads. Seconds steps check the idle seconds reported at a given time. The
 * generation carried by each request taken is kept, so a reply can be sent for the latest request
 * or for the one before it, which shows how late replies are told apart.
 */
#include "core/idle_monitor_watches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wempo {
namespace {

using std::chrono::milliseconds;
using Then = IdleMonitorWatches::Then;

// One event, and what follows. The service numbers the watches it makes.
struct Step {
    // Each op maps to one call in the loop below: Arm and NoArm take the pending request, Armed
    // and ActiveAdded are the service's replies carrying a watch id, and Read is the reply to an
    // idle-time query.
    enum Op { Want, Appear, Gone, Arm, NoArm, Armed, Fail, Fired, ActiveAdded, Read, Seconds } op;
    std::uint64_t value = 0;   // Want: the limit; Arm: the interval; Armed, Fired, ActiveAdded: the watch id;
                               // Read: the idle milliseconds
    std::int64_t at_ms = 0;    // Fired, Read, Seconds: the time
    std::uint64_t expect = 0;  // Want: 1 when a watch became due; Seconds: the idle seconds
    Then then = Then::Nothing;            // Fired, ActiveAdded: what to ask next
    std::vector<std::uint32_t> remove{};  // Arm: the watches to remove first
    bool old = false;  // Armed, ActiveAdded, Read: the reply for the idle watch asked for before the last one
};

// Want's expect holds 1 or 0, so one integer field carries the due flag; the other fields stay
// zero.
Step want(std::uint64_t limit, bool due) { return {Step::Want, limit, 0, due ? 1u : 0u}; }
Step appear() { return {Step::Appear}; }
Step gone() { return {Step::Gone}; }
// The interval is in milliseconds while Want's limit is in seconds: a limit of 300 arms 300000.
Step arm(std::uint64_t interval_ms, std::vector<std::uint32_t> remove = {}) {
    return {Step::Arm, interval_ms, 0, 0, Then::Nothing, std::move(remove)};
}
Step no_arm() { return {Step::NoArm}; }
Step armed(std::uint32_t id) { return {Step::Armed, id}; }
// Marks a reply as coming for the request before the latest one, so the loop passes that older
// generation instead of the newest.
Step old(Step s) {
    s.old = true;
    return s;
}
Step fail() { return {Step::Fail}; }
Step fired(std::uint32_t id, std::int64_t at_ms, Then then) { return {Step::Fired, id, at_ms, 0, then}; }
Step active_added(std::uint32_t id, Then then) { return {Step::ActiveAdded, id, 0, 0, then}; }
Step read(std::uint64_t idle_ms, std::int64_t at_ms) { return {Step::Read, idle_ms, at_ms}; }
Step seconds(std::int64_t at_ms, std::uint64_t s) { return {Step::Seconds, 0, at_ms, s}; }

TEST(IdleMonitorWatches, WatchesInAnswerOut) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Trace of the fired case: the idle watch fires at 60000 ms and counts as 60 s away at once;
    // the read then says 60010 ms idle at 60010, so at 90000 the answer is 60010 + 29990 = 90000
    // ms, 90 s. Between a fire and a read the count grows from the interval: limit 0 arms 1000 ms,
    // and 2500 ms after that fire the answer is 3500 ms, 3 s.
    const Case cases[] = {
        {"not there: no watch, nothing known", {want(300, false), no_arm(), seconds(0, 0)}},
        {"there: one idle watch with the limit as its interval, 0 until it fires",
         {want(300, false), appear(), arm(300000), no_arm(), armed(1), seconds(299000, 0)}},
        {"the limit wanted only after it appeared",
         {appear(), no_arm(), want(60, true), want(60, false), arm(60000), armed(4), seconds(0, 0)}},
        {"fired: away from then on, the user-active watch made and the idle time read once",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch),
          seconds(60000, 60), active_added(2, Then::ReadIdletime), read(60010, 60010), seconds(90000, 90)}},
        {"a watch made long after the last input fires at once: the idle time read tells how long",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 0, Then::AddUserActiveWatch),
          seconds(0, 60), active_added(2, Then::ReadIdletime), read(3600000, 100), seconds(100, 3600),
          seconds(5100, 3605)}},
        {"the user-active watch fires at the next input: back to 0, and away again at the next idle",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch),
          active_added(2, Then::ReadIdletime), read(60000, 60000), fired(2, 70000, Then::Nothing),
          seconds(70000, 0), fired(1, 130000, Then::AddUserActiveWatch), seconds(131000, 61)}},
        {"input between the idle watch and the user-active one: the idle time read tells it",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch),
          active_added(2, Then::ReadIdletime), read(400, 60500), seconds(60500, 0),
          // that user-active watch is still there: the next idle only reads the time again
          fired(1, 120500, Then::ReadIdletime), seconds(121000, 60), fired(2, 122000, Then::Nothing),
          seconds(122000, 0)}},
        {"another limit: the old watches removed, a new one made, 0 meanwhile",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch),
          active_added(2, Then::ReadIdletime), want(300, true), want(300, false), seconds(61000, 0),
          arm(300000, {1, 2}), fired(1, 61000, Then::Nothing), seconds(61000, 0), armed(3), seconds(62000, 0),
          fired(3, 300000, Then::AddUserActiveWatch), seconds(300000, 300)}},
        {"the same limit again needs no new watch",
         {want(60, false), appear(), arm(60000), armed(1), want(60, false), no_arm()}},
        {"a watch asked for before the limit changed is removed when it comes",
         {want(60, false), appear(), arm(60000), want(120, true), arm(120000), old(armed(1)), armed(2),
          fired(1, 60000, Then::Nothing), fired(2, 120000, Then::AddUserActiveWatch)}},
        {"limit 0: watches of a second",
         {want(0, false), appear(), arm(1000), armed(1), fired(1, 1000, Then::AddUserActiveWatch),
          seconds(3500, 3)}},
        {"gone: nothing known, its watches forgotten, no watch made",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch), gone(),
          seconds(61000, 0), fired(1, 61000, Then::Nothing), want(120, false), no_arm()}},
        {"back: new watches, none to remove",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch),
          active_added(2, Then::ReadIdletime), gone(), appear(), arm(60000), seconds(61000, 0), armed(1),
          fired(1, 120000, Then::AddUserActiveWatch)}},
        {"a failed call: nothing known, no watch made until it appears anew",
         {want(60, false), appear(), arm(60000), armed(1), fail(), seconds(0, 0), want(120, false), no_arm(),
          appear(), arm(120000)}},
        {"a user-active watch or idle time from before the limit changed counts for nothing",
         {want(60, false), appear(), arm(60000), armed(1), fired(1, 60000, Then::AddUserActiveWatch),
          want(120, true), arm(120000, {1}), old(active_added(2, Then::Nothing)), old(read(90000, 90000)),
          seconds(90000, 0)}},
    };
    for (const auto& c : cases) {
        // A fresh object per case, so no watch or limit carries over between cases.
        IdleMonitorWatches watches;
        // Two zeros sit before any real generation, so an old reply sent before two requests were
        // taken still has a generation to send, 0.
        std::vector<std::uint64_t> generations{0, 0};
        const MonoTime origin{};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string where = std::string(c.what) + ", step " + std::to_string(i + 1);
            // Step times are offsets from a default MonoTime, so at_ms is milliseconds after that
            // origin.
            const MonoTime at = origin + milliseconds(s.at_ms);
            // The id narrows value to 32 bits; it only means something for the ops that carry a
            // watch id.
            const auto id = static_cast<std::uint32_t>(s.value);
            // old picks the second-last generation; otherwise the one from the latest Arm step.
            const std::uint64_t generation = generations[generations.size() - (s.old ? 2 : 1)];
            switch (s.op) {
                case Step::Want:
                    EXPECT_EQ(watches.want_limit(s.value), s.expect == 1) << where;
                    break;
                case Step::Appear:
                    watches.appeared();
                    break;
                case Step::Gone:
                    watches.gone();
                    break;
                case Step::Arm: {
                    const std::optional<IdleMonitorWatches::Arm> made = watches.take_arm();
                    // ASSERT ends this case at once, since reading interval and remove from an
                    // empty optional would be undefined.
                    ASSERT_TRUE(made.has_value()) << where;
                    EXPECT_EQ(made->interval_ms, s.value) << where;
                    EXPECT_EQ(made->remove, s.remove) << where;
                    // Kept so later replies can name the request they answer.
                    generations.push_back(made->generation);
                    break;
                }
                case Step::NoArm:
                    EXPECT_FALSE(watches.take_arm().has_value()) << where;
                    break;
                case Step::Armed:
                    // One asked for before the last is to be removed.
                    EXPECT_EQ(watches.armed(generation, id), !s.old) << where;
                    break;
                case Step::Fail:
                    // A failure here always concerns the latest request, and the test expects
                    // failed to return true for it.
                    EXPECT_TRUE(watches.failed(generations.back())) << where;
                    break;
                case Step::Fired:
                    // then says which call the service should be asked for next after this fire.
                    EXPECT_EQ(watches.fired(id, at), s.then) << where;
                    break;
                case Step::ActiveAdded:
                    EXPECT_EQ(watches.user_active_watch_added(generation, id), s.then) << where;
                    break;
                case Step::Read:
                    watches.idletime_read(generation, s.value, at);
                    break;
                case Step::Seconds:
                    // Whole seconds, truncated: 61000 ms idle at 131000 in the user-active case
                    // reports 61, and 400 ms idle reports 0.
                    EXPECT_EQ(watches.idle_seconds(at), s.expect) << where;
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace wempo
