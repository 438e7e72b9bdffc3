/*
 * Tests for the day-key helpers. keep_days_up_to trims a tracking record's days to a limit,
 * counting_day chooses which day counts go to, and local_day_key formats a time as a date in the
 * zone in force. Each test is table driven. The zone tests put a zone in force through a TimeZone
 * object that lives for one case.
 */
#include "core/day_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "time_zone.h"

namespace wempo {
namespace {

// Which keys stay when days are cut to a limit: the same table holds for the
// start-up cut (400) and for the page's report of its day (10).
TEST(KeepDaysUpTo, NotDatesThenDaysAfterTodayThenTheOldestGoUnlessTheClockIsPlainlyBehind) {
    struct Case {
        const char* label;
        std::string today;
        std::vector<std::string> days;
        std::size_t limit;
        std::set<std::string> kept;
    };
    // Read together, the cases rank what goes first: keys that are not dates, then days after
    // today when they are not more than half of the dates, then the oldest days. In the far-back
    // cases more than the limit stays, with today kept on top of it.
    const Case cases[] = {
        {"days after today go before today, the farthest first",
         "2026-12-16",
         {"2026-12-15", "2026-12-16", "2026-12-17", "2099-01-01", "2099-01-02"},
         3,
         {"2026-12-15", "2026-12-16", "2026-12-17"}},
        {"keys that are not dates go before any date, also before a day after today",
         "2026-12-16",
         {"2026-12-16", "2099-01-01", "zzzz", "2026-02-30", "2026-12-16 ", "9999-99-99", "\xff"},
         2,
         {"2026-12-16", "2099-01-01"}},
        {"then the oldest real days",
         "2026-12-16",
         {"2025-01-01", "2026-01-01", "2026-12-16", "odd"},
         2,
         {"2026-01-01", "2026-12-16"}},
        {"a today that is not a date: every date counts as past, the oldest go",
         "",
         {"2026-12-16", "2099-01-01", "2000-01-01", "odd"},
         2,
         {"2026-12-16", "2099-01-01"}},
        {"a date with more after it, text that is not ASCII, upper case: none is a date",
         "2026-01-02",
         {"2026-01-02", "2025-12-31", "2026-01-01", "2026-01-01x", "\xC3\xA9", "Z"},
         3,
         {"2025-12-31", "2026-01-01", "2026-01-02"}},
        {"at the limit nothing goes, odd keys included",
         "2026-12-16",
         {"odd", "2099-01-01"},
         2,
         {"odd", "2099-01-01"}},
        // A clock reset to a year long gone: the days after it are the real ones.
        {"a clock set far back: every real day stays, and today on top of the limit",
         "2000-01-01",
         {"2026-06-01", "2026-06-02", "2026-06-03", "2000-01-01"},
         3,
         {"2026-06-01", "2026-06-02", "2026-06-03", "2000-01-01"}},
        {"a clock set far back: odd keys, then days before today, then the oldest real days go",
         "2000-01-02",
         {"odd", "1999-12-31", "2000-01-01", "2000-01-02", "2026-06-01", "2026-06-02", "2026-06-03",
          "2026-06-04"},
         2,
         {"2000-01-02", "2026-06-03", "2026-06-04"}},
        {"one stray day after today is still the first date to go",
         "2026-06-10",
         {"2999-01-01", "2026-06-10"},
         1,
         {"2026-06-10"}},
        {"days after today that are not more than half of the dates go first",
         "2026-06-10",
         {"2026-06-08", "2026-06-09", "2026-06-10", "2099-01-01", "2099-01-02", "2099-01-03"},
         4,
         {"2026-06-08", "2026-06-09", "2026-06-10", "2099-01-01"}},
        {"days from tomorrow on, more than half: a time zone ahead, not a clock set back",
         "2026-12-16",
         {"2026-12-16", "2026-12-17", "2026-12-18", "2026-12-19"},
         3,
         {"2026-12-16", "2026-12-17", "2026-12-18"}},
    };
    for (const Case& c : cases) {
        TrackingData t;
        for (const std::string& key : c.days) t.days[key].done["water"] = 1;
        // Returns whether any day was dropped, which must match the kept set being smaller than
        // the input.
        const bool dropped = keep_days_up_to(t, c.today, c.limit);
        std::set<std::string> kept;
        for (const auto& entry : t.days) kept.insert(entry.first);
        EXPECT_EQ(kept, c.kept) << c.label;
        EXPECT_EQ(dropped, kept.size() < c.days.size()) << c.label;
    }
}

TEST(CountingDay, TheReportedDayUnlessTheLocalDateIsALaterOne) {
    // Puts UTC in force for the test, so local midnight is UTC midnight and the times below read
    // as UTC dates.
    TimeZone utc("UTC0");
    using namespace std::chrono;
    const WallTime monday = sys_days{year{2026} / June / 1};
    struct Case {
        const char* what;
        std::string reported;
        WallTime shown_at;
        std::string day;
    };
    // The local date of shown_at wins when it is later than the reported day, as the reset to 2000
    // shows. An earlier local date, as after a clock stepped back, keeps the reported day. An
    // empty or non-date report comes back unchanged.
    const Case cases[] = {
        {"the reported day", "2026-06-01", monday + hours{23} + minutes{59}, "2026-06-01"},
        {"midnight before the page's next report", "2026-06-01", monday + days{1} + seconds{30},
         "2026-06-02"},
        {"a clock stepped back over midnight", "2026-06-02", monday + hours{23} + minutes{10}, "2026-06-02"},
        {"a clock set right after a reset to 2000", "2000-01-01", monday + hours{9}, "2026-06-01"},
        {"none reported yet", "", monday, ""},
        {"a reported day that is not a date", "day-3", monday, "day-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(counting_day(c.reported, c.shown_at), c.day) << c.what;
}

TEST(LocalDayKey, TheCalendarDayWhereTheUserIs) {
    // 2025-12-31 23:30 in UTC.
    const WallTime t = WallTime{} + std::chrono::seconds(1767223800);
    struct Case {
        const char* zone;
        const char* day;
    };
    const Case cases[] = {
        {"UTC0", "2025-12-31"},
        {"EAST-14", "2026-01-01"},  // 14 hours ahead: the next day, and the next year
        {"WEST11", "2025-12-31"},
    };
    for (const Case& c : cases) {
        // Each zone is in force only for its own pass of the loop.
        TimeZone zone(c.zone);
        EXPECT_EQ(local_day_key(t), c.day) << c.zone;
        // Whatever the zone, the result must pass is_day_key, so it is a date in the form that
        // is_day_key accepts.
        EXPECT_TRUE(is_day_key(local_day_key(t))) << c.zone;
    }
    TimeZone utc("UTC0");
    // The zero time point is the epoch, which is 1970-01-01 in UTC.
    EXPECT_EQ(local_day_key(WallTime{}), "1970-01-01");
}

}  // namespace
}  // namespace wempo
