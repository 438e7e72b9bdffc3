/*
 * Checks that InhibitAnswer keeps the inhibit state between signals and asks the bus for it at
 * most once per change. Each case replays bus events on a fresh object: the service appearing or
 * leaving, change notices, answers and failures of numbered questions, and signals that carry the
 * answer themselves; Holds checks the kept answer, with -1 for none. A second test checks when the
 * first answer counts as still awaited.
 */
#include "core/inhibit_answer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wempo {
namespace {

// One event from the bus, and what follows. Questions are numbered in the
// order they are asked: 1 the first.
struct Step {
    // Told is a signal that already carries the answer; Changed is a notice without it, which may
    // start a question.
    enum Op { Appear, Gone, Changed, Answer, Fail, Told, Holds } op;
    std::uint64_t question = 0;  // Answer, Fail: which; Appear, Changed: the one asked now (0: none)
    int value = -1;              // Answer, Told: 0 or 1; Holds: the answer, -1 for none
};

Step appear(std::uint64_t asks) { return {Step::Appear, asks}; }
Step gone() { return {Step::Gone}; }
Step changed(std::uint64_t asks) { return {Step::Changed, asks}; }
Step answer(std::uint64_t question, bool inhibited) { return {Step::Answer, question, inhibited ? 1 : 0}; }
Step fail(std::uint64_t question) { return {Step::Fail, question}; }
Step told(bool inhibited) { return {Step::Told, 0, inhibited ? 1 : 0}; }
Step holds(int answer) { return {Step::Holds, 0, answer}; }

// Marks Holds steps that expect no answer at all.
constexpr int kNone = -1;

TEST(InhibitAnswer, KeptBetweenSignalsAndAskedOncePerChange) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Trace of the case with changes while a question is out: question 1 is answered false, the
    // first change asks question 2, the two later changes ask nothing, answer 2 makes the kept
    // value true, and only then does the next change ask question 3.
    const Case cases[] = {
        {"not there: nothing known", {holds(kNone), changed(0), holds(kNone)}},
        {"there: asked, nothing known until it answers",
         {appear(1), holds(kNone), answer(1, true), holds(1)}},
        {"a change without the answer: asked once more, the last answer kept meanwhile",
         {appear(1), answer(1, false), changed(2), holds(0), answer(2, true), holds(1)}},
        {"changes while a question is out ask nothing: its answer comes after them",
         {appear(1), answer(1, false), changed(2), changed(0), changed(0), answer(2, true), holds(1),
          changed(3)}},
        {"a signal with the answer needs no question",
         {appear(1), answer(1, false), told(true), holds(1), told(false), holds(0)}},
        {"a signal before the first answer counts, and the answer after it too",
         {appear(1), told(true), holds(1), answer(1, false), holds(0)}},
        {"gone: nothing known, and a change asks nothing",
         {appear(1), answer(1, true), gone(), holds(kNone), changed(0), told(true), holds(kNone)}},
        {"back: asked anew, what it said before counts no more",
         {appear(1), answer(1, true), gone(), appear(2), holds(kNone), answer(2, false), holds(0)}},
        {"an answer from before it appeared anew is dropped",
         {appear(1), appear(2), answer(1, true), holds(kNone), answer(2, false), holds(0)}},
        {"an answer after it left is dropped", {appear(1), gone(), answer(1, true), holds(kNone)}},
        {"a failed question: nothing known, and a change asks nothing until it appears anew",
         {appear(1), answer(1, true), changed(2), fail(2), holds(kNone), changed(0), appear(3),
          answer(3, true), holds(1)}},
        {"a failed question from before it appeared anew changes nothing",
         {appear(1), appear(2), fail(1), answer(2, true), holds(1)}},
    };
    for (const auto& c : cases) {
        InhibitAnswer kept;
        // Counts questions asked so each new number is checked against the step's expected order.
        std::uint64_t asked = 0;
        std::vector<std::uint64_t> numbers{0};  // the number of each question asked, in order
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string where = std::string(c.what) + ", step " + std::to_string(i + 1);
            switch (s.op) {
                case Step::Appear:
                    // appeared always asks, so its number is recorded and the count must match the
                    // step.
                    numbers.push_back(kept.appeared());
                    EXPECT_EQ(++asked, s.question) << where;
                    break;
                case Step::Gone:
                    kept.gone();
                    break;
                case Step::Changed: {
                    // An empty optional means no question goes out; the step must then expect 0.
                    const std::optional<std::uint64_t> ask = kept.changed();
                    if (ask) {
                        numbers.push_back(*ask);
                        EXPECT_EQ(++asked, s.question) << where;
                    } else {
                        EXPECT_EQ(s.question, 0u) << where;
                    }
                    break;
                }
                case Step::Answer:
                    // The index must be one already asked; index 0 maps to the 0 at the front of
                    // numbers.
                    ASSERT_LT(s.question, numbers.size()) << where;
                    // The number the object returned is passed, not the step's index, so a number
                    // from before a reappearance arrives just as a stale reply would.
                    kept.answered(numbers[s.question], s.value == 1);
                    break;
                case Step::Fail:
                    ASSERT_LT(s.question, numbers.size()) << where;
                    kept.failed(numbers[s.question]);
                    break;
                case Step::Told:
                    kept.told(s.value == 1);
                    break;
                case Step::Holds:
                    if (s.value == kNone)
                        EXPECT_FALSE(kept.answer().has_value()) << where;
                    else
                        EXPECT_EQ(kept.answer(), std::optional<bool>(s.value == 1)) << where;
                    break;
            }
        }
    }
}

// first_answer_due is true only between appearing and the first answer or failure; once an answer
// is kept, a new question does not make it due again.
TEST(InhibitAnswer, TheFirstAnswerIsAwaitedOnlyWhileItCanCome) {
    InhibitAnswer kept;
    EXPECT_FALSE(kept.first_answer_due()) << "not there";
    const std::uint64_t first = kept.appeared();
    EXPECT_TRUE(kept.first_answer_due()) << "asked";
    // failed returns true for a live question, and false when the same one fails again.
    EXPECT_TRUE(kept.failed(first));
    EXPECT_FALSE(kept.first_answer_due()) << "failed";
    EXPECT_FALSE(kept.failed(first)) << "a question fails once";
    // Appearing again asks a fresh question, answered at once with false.
    kept.answered(kept.appeared(), false);
    EXPECT_FALSE(kept.first_answer_due()) << "answered";
    EXPECT_TRUE(kept.changed().has_value());
    EXPECT_FALSE(kept.first_answer_due()) << "asked again, with an answer kept";
}

}  // namespace
}  // namespace wempo
