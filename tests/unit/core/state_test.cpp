/*
 * Checks what make_default_state starts with and how its fields are shared. Each field is its own
 * Cell held by pointer, so a copy of one field's Cell shares that field's object with the state.
 */
#include <gtest/gtest.h>

#include "core/state.h"

namespace wempo {
namespace {

TEST(State, FreshStateHoldsDefaults) {
    auto s = make_default_state();
    EXPECT_FALSE(s->active->load());
    EXPECT_FALSE(s->restart_timers->load());
    EXPECT_EQ(s->popup_duration->get(), 5u);
    EXPECT_EQ(s->popup_position->get(), "top-right");
    EXPECT_EQ(s->popup_size->get(), "medium");
    EXPECT_FALSE(s->sound_enabled->load());
    EXPECT_FALSE(s->dark_mode->load());
    EXPECT_FALSE(s->dnd_until->get().has_value());
    EXPECT_EQ(s->snooze_duration->get(), 5u);
    EXPECT_TRUE(s->snoozed_until->get().empty());
    EXPECT_TRUE(s->snoozed_once->get().empty());
    EXPECT_FALSE(s->idle_pause->load());
    EXPECT_EQ(s->idle_minutes->get(), 5u);
    EXPECT_FALSE(s->fullscreen_pause->load());
    EXPECT_EQ(s->language->get(), "nl");
    EXPECT_DOUBLE_EQ(s->sound_volume->get(), 0.5);
    EXPECT_FALSE(s->outside_active->load());
    // The default schedule runs from 09:00 to 17:00 on all seven days, with its last field false,
    // which the work-hours tests treat as the rule switched off.
    EXPECT_EQ(s->schedule->get(), (Schedule{"09:00", "17:00", std::vector<bool>(7, true), false}));
    EXPECT_EQ(s->tracking->get(), TrackingData{});
}

TEST(State, CellsAreSharedSeparately) {
    auto s = make_default_state();
    Cell<std::string> language = s->language;
    language->set("en");
    EXPECT_EQ(s->language->get(), "en");
    // There are two owners here, the state's own field and the copy `language`, so a set through
    // either one shows in both.
    EXPECT_EQ(language.use_count(), 2);
}

}  // namespace
}  // namespace wempo
