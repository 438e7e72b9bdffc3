/*
 * Checks FullscreenWatch, which follows the active window named on the root and that window's
 * frames, and says how much must be worked out again after each event. watch() takes the active
 * window and its frames and returns Changes: the windows to select, each flagged true for the
 * active window and false for a frame, then the windows to let go. The event methods answer
 * Nothing, ReadAgain or FindActiveAgain depending on which window and, for properties, which atom
 * is involved. active_gone() records that the active window was destroyed, until the root names an
 * active window again.
 */
#include "core/fullscreen_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wempo {
namespace {

using Step = FullscreenWatch::Step;
using Changes = FullscreenWatch::Changes;

// Window ids and atom numbers here are arbitrary; only that they differ matters.
constexpr std::uint32_t kRoot = 0x100;
constexpr std::uint32_t kActiveAtom = 300;
constexpr std::uint32_t kStateAtom = 301;
constexpr std::uint32_t kTypeAtom = 302;
constexpr std::uint32_t kNameAtom = 400;  // a property the rules do not read
// A root property other than the active one, so it must not cause a search.
constexpr std::uint32_t kClientListAtom = 401;

// Of the active window's properties, only the state and type atoms given here call for a new
// reading.
FullscreenWatch make_watch() { return FullscreenWatch(kRoot, kActiveAtom, {kStateAtom, kTypeAtom}); }

TEST(FullscreenWatch, WhatIsSelectedAsTheActiveWindowChanges) {
    struct Move {
        std::uint32_t active;
        std::vector<std::uint32_t> frames;
        // What this move must return: the windows to select with their flags, then the windows to
        // let go.
        Changes changes;
    };
    struct Case {
        const char* what;
        std::vector<Move> moves;
    };
    // The active window is listed as selected on every move, even when it is unchanged. Moving
    // from 0xa1 in 0xf1 to 0xa2 in 0xf2 and 0xf3 selects all three new windows and lets go 0xf1
    // before 0xa1. A window that stays, like an old frame now active, is not let go.
    const Case cases[] = {
        {"the first active window and its frame", {{0xa1, {0xf1}, {{{0xa1, true}, {0xf1, false}}, {}}}}},
        {"another window: the old one and its frame let go",
         {{0xa1, {0xf1}, {{{0xa1, true}, {0xf1, false}}, {}}},
          {0xa2, {0xf2, 0xf3}, {{{0xa2, true}, {0xf2, false}, {0xf3, false}}, {0xf1, 0xa1}}}}},
        {"no active window: everything let go",
         {{0xa1, {0xf1}, {{{0xa1, true}, {0xf1, false}}, {}}}, {0, {}, {{}, {0xf1, 0xa1}}}}},
        {"the root named active counts as none", {{kRoot, {}, {{}, {}}}}},
        {"the same window put into a frame: the frame added, nothing let go",
         {{0xa1, {}, {{{0xa1, true}}, {}}}, {0xa1, {0xf1}, {{{0xa1, true}, {0xf1, false}}, {}}}}},
        {"the same window taken out of its frame: the frame let go",
         {{0xa1, {0xf1}, {{{0xa1, true}, {0xf1, false}}, {}}}, {0xa1, {}, {{{0xa1, true}}, {0xf1}}}}},
        {"the root, the window itself and repeats among the frames are left out",
         {{0xa1, {0xf1, 0xa1, kRoot, 0xf1, 0}, {{{0xa1, true}, {0xf1, false}}, {}}}}},
        {"the old frame now the active window: selected as the active one, not let go",
         {{0xa1, {0xf1}, {{{0xa1, true}, {0xf1, false}}, {}}}, {0xf1, {}, {{{0xf1, true}}, {0xa1}}}}},
    };
    for (const auto& c : cases) {
        // A fresh watch for each case, since what a move returns depends on the moves before it.
        FullscreenWatch watch = make_watch();
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            const Move& m = c.moves[i];
            EXPECT_EQ(watch.watch(m.active, m.frames), m.changes) << c.what << ", move " << i + 1;
        }
    }
}

TEST(FullscreenWatch, WhichEventsWorkTheAnswerOutAgain) {
    FullscreenWatch watch = make_watch();
    watch.watch(0xa1, {0xf1});
    enum Kind { Property, Configure, Reparent, Destroy };
    struct Case {
        const char* what;
        Kind kind;
        std::uint32_t window;
        std::uint32_t atom;
        Step step;
    };
    // The root's active atom and any reparent of the window or its frame call for a search. The
    // window's watched atoms and a move of the window or its frame call for a new reading. A
    // frame's own properties, and any event about another window or about window 0, give Nothing.
    const Case cases[] = {
        {"the root names another active window", Property, kRoot, kActiveAtom, Step::FindActiveAgain},
        {"another property of the root", Property, kRoot, kClientListAtom, Step::Nothing},
        {"the active window's state", Property, 0xa1, kStateAtom, Step::ReadAgain},
        {"the active window's type", Property, 0xa1, kTypeAtom, Step::ReadAgain},
        {"the active window's title", Property, 0xa1, kNameAtom, Step::Nothing},
        {"the state of a window not active", Property, 0xb1, kStateAtom, Step::Nothing},
        {"the frame's properties are not the window's", Property, 0xf1, kStateAtom, Step::Nothing},
        {"the active window moved or resized", Configure, 0xa1, 0, Step::ReadAgain},
        {"its frame moved or resized", Configure, 0xf1, 0, Step::ReadAgain},
        {"another window moved", Configure, 0xb1, 0, Step::Nothing},
        {"the active window put into another frame", Reparent, 0xa1, 0, Step::FindActiveAgain},
        {"its frame put into another", Reparent, 0xf1, 0, Step::FindActiveAgain},
        {"another window reparented", Reparent, 0xb1, 0, Step::Nothing},
        {"the active window destroyed", Destroy, 0xa1, 0, Step::ReadAgain},
        {"its frame destroyed", Destroy, 0xf1, 0, Step::FindActiveAgain},
        {"another window destroyed", Destroy, 0xb1, 0, Step::Nothing},
        {"an event of no window", Configure, 0, 0, Step::Nothing},
    };
    for (const auto& c : cases) {
        // Set before the switch so that every kind leaves a defined step.
        Step step = Step::Nothing;
        switch (c.kind) {
            case Property:
                step = watch.property_changed(c.window, c.atom);
                break;
            case Configure:
                step = watch.configured(c.window);
                break;
            case Reparent:
                step = watch.reparented(c.window);
                break;
            case Destroy:
                step = watch.destroyed(c.window);
                break;
        }
        EXPECT_EQ(step, c.step) << c.what;
    }
}

TEST(FullscreenWatch, ADestroyedActiveWindowIsGoneUntilTheRootNamesOneAgain) {
    FullscreenWatch watch = make_watch();
    watch.watch(0xa1, {0xf1});
    EXPECT_FALSE(watch.active_gone());
    EXPECT_EQ(watch.destroyed(0xb1), Step::Nothing);
    EXPECT_FALSE(watch.active_gone()) << "another window";
    // Destroying the active window sets active_gone. Destroying its frame afterwards calls for a
    // search.
    EXPECT_EQ(watch.destroyed(0xa1), Step::ReadAgain);
    EXPECT_TRUE(watch.active_gone());
    // The window manager then drops the frame, before it names another window.
    EXPECT_EQ(watch.destroyed(0xf1), Step::FindActiveAgain);
    // The same id watched again keeps active_gone set. Only a change of the root's active atom, or
    // watching another window, clears it.
    watch.watch(0xa1, {});
    EXPECT_TRUE(watch.active_gone()) << "the root still names the window destroyed";
    EXPECT_EQ(watch.property_changed(kRoot, kClientListAtom), Step::Nothing);
    EXPECT_TRUE(watch.active_gone());
    EXPECT_EQ(watch.property_changed(kRoot, kActiveAtom), Step::FindActiveAgain);
    EXPECT_FALSE(watch.active_gone()) << "named anew, maybe a new window under the same id";

    watch.watch(0xa2, {});
    EXPECT_EQ(watch.destroyed(0xa2), Step::ReadAgain);
    watch.watch(0xa3, {0xf3});
    EXPECT_FALSE(watch.active_gone()) << "another window active";
}

TEST(FullscreenWatch, BeforeAnyActiveWindowOnlyTheRootCounts) {
    FullscreenWatch watch = make_watch();
    // Before any watch(), active() is 0, and events on window 0 are not taken for the active
    // window.
    EXPECT_EQ(watch.active(), 0u);
    EXPECT_EQ(watch.property_changed(0, kStateAtom), Step::Nothing);
    EXPECT_EQ(watch.configured(0), Step::Nothing);
    EXPECT_EQ(watch.destroyed(0), Step::Nothing);
    EXPECT_EQ(watch.property_changed(kRoot, kActiveAtom), Step::FindActiveAgain);
}

}  // namespace
}  // namespace wempo
