// The work hours as the native side asks them: the settings page's rule.
#include "core/work_hours.h"

#include <gtest/gtest.h>

#include <chrono>

#include "time_zone.h"

namespace wempo {
namespace {

using namespace std::chrono;

// Local (here UTC) time on 2026-06-01, a Monday, plus `days_on` days.
WallTime at(int days_on, int hour, int minute) {
    // Adds whole days, hours and minutes to midnight of that date, so days_on 6 is Sunday
    // 2026-06-07.
    return sys_days{year{2026} / June / 1} + days{days_on} + hours{hour} + minutes{minute};
}

// The last field true switches the rule on, and by default all seven days count.
Schedule rule(const char* start, const char* end, std::vector<bool> days = std::vector<bool>(7, true)) {
    return Schedule{start, end, std::move(days), true};
}

TEST(WorkHours, TheSettingsPagesRule) {
    // Makes the local zone UTC while this object lives, so `at` gives local clock times.
    TimeZone utc("UTC0");
    const std::vector<bool> monday_only = {true, false, false, false, false, false, false};
    struct Case {
        const char* what;
        Schedule schedule;
        WallTime t;
        bool outside;
    };
    // The start is inside and the end outside, so 09:00 to 17:00 holds 09:00 but not 17:00. When
    // the end comes before the start the span runs over midnight. An hour after midnight then uses
    // its own day's flag, so with only Monday on, Monday 01:00 is inside and Tuesday 01:00
    // outside. Day flags begin with Monday.
    const Case cases[] = {
        {"08:59 before 09:00", rule("09:00", "17:00"), at(0, 8, 59), true},
        {"09:00 is inside", rule("09:00", "17:00"), at(0, 9, 0), false},
        {"16:59 is inside", rule("09:00", "17:00"), at(0, 16, 59), false},
        {"17:00 is outside", rule("09:00", "17:00"), at(0, 17, 0), true},
        {"over midnight, Monday 23:00", rule("22:00", "06:00", monday_only), at(0, 23, 0), false},
        {"over midnight, Monday 01:00 takes Monday's flag", rule("22:00", "06:00", monday_only), at(0, 1, 0),
         false},
        {"over midnight, Tuesday 01:00", rule("22:00", "06:00", monday_only), at(1, 1, 0), true},
        {"start equal to end: never inside", rule("09:00", "09:00"), at(0, 9, 0), true},
        {"every day off", rule("09:00", "17:00", std::vector<bool>(7, false)), at(0, 12, 0), true},
        {"Sunday is the last flag", rule("09:00", "17:00", {true, true, true, true, true, true, false}),
         at(6, 12, 0), true},
        {"one-digit parts read as the page reads them", rule("8:5", "22:0"), at(0, 8, 5), false},
        {"a wake at 01:34 with hours 08-22", rule("08:00", "22:00"), at(0, 1, 34), true},
        {"the rule off", Schedule{"08:00", "22:00", std::vector<bool>(7, true), false}, at(0, 1, 34), false},
        // Rules the page would not take as they stand: its own report decides.
        {"a time that is no clock time", rule("8 am", "22:00"), at(0, 1, 34), false},
        {"an hour out of range", rule("08:00", "24:00"), at(0, 1, 34), false},
        {"six days", rule("08:00", "22:00", std::vector<bool>(6, true)), at(0, 1, 34), false},
    };
    // A rule switched off, or one the page would refuse, gives false, so that rule alone holds
    // nothing back.
    for (const Case& c : cases) EXPECT_EQ(outside_work_hours(c.schedule, c.t), c.outside) << c.what;
}

TEST(WorkHours, FollowTheZoneWhereTheUserIs) {
    const Schedule hours = rule("08:00", "22:00");
    const WallTime noon_utc = at(0, 12, 0);
    {
        TimeZone utc("UTC0");
        EXPECT_FALSE(outside_work_hours(hours, noon_utc));
    }
    // The braces ended the UTC zone, so only this one is in effect, and the same instant is 02:00
    // there, before 08:00.
    TimeZone far_east("EAST-14");  // 02:00 on Tuesday there
    EXPECT_TRUE(outside_work_hours(hours, noon_utc));
}

TEST(WorkHours, HeldByThePagesReportOrByTheStoredRule) {
    TimeZone utc("UTC0");
    auto state = make_default_state();
    state->schedule->set(rule("08:00", "22:00"));
    // held_by_work_hours is true when the stored rule puts the time outside or outside_active is
    // set; at 12:00 neither holds.
    EXPECT_FALSE(held_by_work_hours(*state, at(0, 12, 0)));
    EXPECT_TRUE(held_by_work_hours(*state, at(0, 1, 34))) << "before the page says so";
    state->outside_active->store(true);
    // Setting outside_active holds even noon, which the rule alone lets through.
    EXPECT_TRUE(held_by_work_hours(*state, at(0, 12, 0))) << "the page's word holds too";
}

}  // namespace
}  // namespace wempo
