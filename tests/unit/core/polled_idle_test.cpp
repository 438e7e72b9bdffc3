/*
 * Checks PolledIdle, which decides when to ask the bus for the idle time and what idle seconds to
 * report between answers. Each case replays appearances, departures, questions, answers and
 * failures on a fresh object; Due steps check whether asking is due for a limit at a time, and
 * Seconds steps check the seconds reported. The numbers returned by asking are kept, so an answer
 * can be sent for the latest question or for the one before it.
 */
#include "core/polled_idle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wempo {
namespace {

using std::chrono::milliseconds;

// One step of what the bus and the scheduler do, and what follows.
struct Step {
    // Ask only starts a question; Answer and AnswerOld reply to the last and the second-last one.
    enum Op { Appear, Gone, Due, Ask, Answer, AnswerOld, Fail, Seconds } op;
    std::int64_t at_ms = 0;    // Due, Answer, Seconds: the time
    std::uint64_t value = 0;   // Due, Seconds: the limit; Answer: the idle milliseconds
    std::uint64_t expect = 0;  // Due: 1 when it must be asked; Seconds: the idle seconds
};

Step appear() { return {Step::Appear}; }
Step gone() { return {Step::Gone}; }
// Limits are in seconds, times and idle values in milliseconds.
Step due(std::int64_t at_ms, std::uint64_t limit, bool ask) {
    return {Step::Due, at_ms, limit, ask ? 1u : 0u};
}
Step ask() { return {Step::Ask}; }
Step answer(std::int64_t at_ms, std::uint64_t idle_ms) { return {Step::Answer, at_ms, idle_ms}; }
// The answer to the question before the last one.
Step answer_old(std::int64_t at_ms, std::uint64_t idle_ms) { return {Step::AnswerOld, at_ms, idle_ms}; }
Step fail() { return {Step::Fail}; }
Step seconds(std::int64_t at_ms, std::uint64_t limit, std::uint64_t s) {
    return {Step::Seconds, at_ms, limit, s};
}

TEST(PolledIdle, AskedOnlyWhenTheAnswerCouldChangeTheAwayTest) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Trace of the below-the-limit case: 20000 ms idle at 0 with a 60 s limit can reach the limit
    // only 40000 ms later, so asking is not due at 39999 and is due at 40000. Between answers the
    // count is held below the limit: at 40000 it reports 59, not 60, until an answer says 60000.
    // Another limit moves that point: with 25 s, 20000 + 5000 reaches it at 5000.
    const Case cases[] = {
        {"not there: never asked, nothing known", {due(0, 60, false), seconds(0, 60, 0)}},
        {"there: asked once, not again while it is answering",
         {appear(), due(0, 60, true), ask(), due(0, 60, false), due(5000, 60, false), seconds(5000, 60, 0)}},
        {"below the limit: asked again only once the limit could be reached",
         {appear(), ask(), answer(0, 20000), due(1000, 60, false), due(39999, 60, false),
          due(40000, 60, true)}},
        {"between answers: the last one plus the time since",
         {appear(), ask(), answer(0, 20000), seconds(0, 60, 20), seconds(15500, 60, 35)}},
        {"held below the limit until an answer says it got there",
         {appear(), ask(), answer(0, 20000), seconds(40000, 60, 59), seconds(90000, 60, 59), ask(),
          answer(90000, 60000), seconds(90000, 60, 60)}},
        {"input came meanwhile: the next answer is smaller",
         {appear(), ask(), answer(0, 20000), ask(), answer(40000, 3000), seconds(40000, 60, 3),
          due(96999, 60, false), due(97000, 60, true)}},
        {"away: asked at each pass, and counting on between them",
         {appear(), ask(), answer(0, 61000), due(0, 60, true), seconds(2500, 60, 63), ask(),
          due(2600, 60, false), answer(2700, 62700), due(2700, 60, true)}},
        {"back from away: below the limit again",
         {appear(), ask(), answer(0, 90000), ask(), answer(1000, 0), seconds(1000, 60, 0),
          due(2000, 60, false)}},
        {"another limit moves the next question, with no question of its own",
         {appear(), ask(), answer(0, 20000), due(5000, 300, false), due(5000, 25, true),
          seconds(5000, 25, 24)}},
        {"limit 0: always away, asked at each pass",
         {appear(), ask(), answer(0, 0), seconds(0, 0, 0), due(0, 0, true)}},
        {"a failed question: nothing known, not asked again until it appears anew",
         {appear(), ask(), fail(), due(100000, 60, false), seconds(100000, 60, 0), appear(),
          due(100000, 60, true)}},
        {"gone: nothing known, nothing asked",
         {appear(), ask(), answer(0, 61000), gone(), seconds(0, 60, 0), due(1000, 60, false)}},
        {"an answer from before it appeared anew is dropped",
         {appear(), ask(), appear(), ask(), answer_old(0, 90000), seconds(0, 60, 0), answer(0, 1000),
          seconds(0, 60, 1)}},
        {"an answer after it left is dropped",
         {appear(), ask(), gone(), answer(0, 90000), seconds(0, 60, 0)}},
    };
    for (const auto& c : cases) {
        PolledIdle idle;
        // Question numbers in the order asked.
        std::vector<std::uint64_t> asks;
        const MonoTime origin{};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string where = std::string(c.what) + ", step " + std::to_string(i + 1);
            const MonoTime at = origin + milliseconds(s.at_ms);
            switch (s.op) {
                case Step::Appear:
                    idle.appeared();
                    break;
                case Step::Gone:
                    idle.gone();
                    break;
                case Step::Due:
                    // The limit is passed on every check, so a changed limit needs no call of its
                    // own.
                    EXPECT_EQ(idle.ask_due(s.value, at), s.expect == 1) << where;
                    break;
                case Step::Ask:
                    asks.push_back(idle.asking());
                    break;
                case Step::Answer:
                    // With nothing asked, 0 is sent as the question number.
                    idle.answered(asks.empty() ? 0 : asks.back(), s.value, at);
                    break;
                case Step::AnswerOld:
                    // Needs two questions; otherwise 0 is sent.
                    idle.answered(asks.size() < 2 ? 0 : asks[asks.size() - 2], s.value, at);
                    break;
                case Step::Fail:
                    idle.failed(asks.empty() ? 0 : asks.back());
                    break;
                case Step::Seconds:
                    // Whole seconds: 20000 + 15500 = 35500 ms reports 35.
                    EXPECT_EQ(idle.idle_seconds(s.value, at), s.expect) << where;
                    break;
            }
        }
    }
}

// first_answer_due is true from appearing until the first answer or failure, even before any
// question is asked.
TEST(PolledIdle, TheFirstAnswerIsAwaitedOnlyWhileItCanCome) {
    PolledIdle idle;
    EXPECT_FALSE(idle.first_answer_due()) << "not there";
    idle.appeared();
    EXPECT_TRUE(idle.first_answer_due()) << "there, not asked yet";
    const std::uint64_t first = idle.asking();
    EXPECT_TRUE(idle.first_answer_due()) << "asked";
    idle.answered(first, 1000, MonoTime{});
    EXPECT_FALSE(idle.first_answer_due()) << "answered";
    EXPECT_TRUE(idle.known());
    // Appearing again and failing the new question leaves nothing known and no answer awaited.
    idle.appeared();
    idle.failed(idle.asking());
    EXPECT_FALSE(idle.first_answer_due()) << "failed";
    EXPECT_FALSE(idle.known());
}

}  // namespace
}  // namespace wempo
