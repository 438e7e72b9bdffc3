// The day, the statistics record, the last done times and the countdowns.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_harness.h"
#include "core/tracking_format.h"

namespace wempo::testing {
namespace {

using nlohmann::json;

// Day keys in date form that sort as their numbers do.
std::string day(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2025 + n / 372, (n / 31) % 12 + 1, n % 31 + 1);
    return text;
}

TrackingData with_days(int first, int last, const std::string& today) {
    TrackingData t;
    t.today = today;
    for (int n = first; n <= last; ++n) t.days[day(n)].done["water"] = static_cast<std::uint32_t>(n);
    return t;
}

TEST(SetToday, WritesOnlyWhenTheDayChangesOrDaysAreDropped) {
    struct Case {
        const char* label;
        TrackingData before;
        std::string today;
        bool written;
        int first_kept;  // the oldest day left; 0 when the days stay as they were
    };
    const Case cases[] = {
        {"same day, 10 days", with_days(1, 10, day(10)), day(10), false, 0},
        {"new day, 10 days", with_days(1, 10, day(10)), day(11), true, 0},
        {"same day, 12 days", with_days(1, 12, day(12)), day(12), true, 3},
        {"new day, 12 days", with_days(1, 12, day(12)), day(13), true, 3},
        {"earlier day, 12 days", with_days(1, 12, day(12)), day(1), true, 3},
        {"400 days loaded at start-up", with_days(1, 400, day(400)), day(400), true, 391},
        {"fresh record", TrackingData{}, "", false, 0},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        h.state->tracking->set(c.before);
        EXPECT_EQ(h.call("set_today", {{"today", c.today}}).value, json(nullptr)) << c.label;
        TrackingData after = h.state->tracking->get();
        EXPECT_EQ(after.today, c.today) << c.label;
        if (c.first_kept == 0) {
            EXPECT_EQ(after.days, c.before.days) << c.label;
        } else {
            EXPECT_EQ(after.days.size(), 10u) << c.label;
            EXPECT_EQ(after.days.begin()->first, day(c.first_kept)) << c.label;
            EXPECT_EQ(after.days.rbegin()->first, c.before.days.rbegin()->first) << c.label;
        }
        std::optional<std::string> file = read_file(h.tracking_file);
        EXPECT_EQ(file.has_value(), c.written) << c.label;
        if (file) {
            EXPECT_EQ(read_tracking_data(*file), after) << c.label;
        }
    }
}

TEST(SetToday, TheSameDayAgainWritesNothing) {
    CommandHarness h;
    h.call("set_today", {{"today", "2026-12-16"}});
    ASSERT_TRUE(std::filesystem::exists(h.tracking_file));
    std::filesystem::remove(h.tracking_file);
    h.call("set_today", {{"today", "2026-12-16"}});
    EXPECT_FALSE(std::filesystem::exists(h.tracking_file));
    EXPECT_TRUE(h.state->tracking->get().days.empty()) << "no entry is made for the day";
}

TEST(GetTracking, TheRecordAsCompactJson) {
    CommandHarness h;
    std::string fresh = h.call("get_tracking").value->get<std::string>();
    EXPECT_EQ(json::parse(fresh), json::parse(R"({"today":"","days":{}})"));
    EXPECT_EQ(fresh, write_tracking_data(TrackingData{}, JsonForm::Compact));

    TrackingData t = with_days(1, 2, day(2));
    t.days[day(2)].snoozed["ogen"] = 3;
    h.state->tracking->set(t);
    std::string text = h.call("get_tracking").value->get<std::string>();
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
    EXPECT_EQ(read_tracking_data(text), t);
}

TEST(GetLastDone, CopiesTheTableOrGivesAnEmptyObject) {
    CommandHarness h;
    EXPECT_EQ(h.call("get_last_done").value, json::object());
    last_done_ms().set(std::map<std::string, std::uint64_t>{{"water", 1780000000123ull}, {"ogen", 5}});
    EXPECT_EQ(h.call("get_last_done", {{"unrelated", 1}}).value,
              json::parse(R"({"water":1780000000123,"ogen":5})"));
}

TEST(GetTimers, EmptyWhileStoppedElseStartAndLengthPairs) {
    CommandHarness h;
    EXPECT_EQ(h.call("get_timers").value, json::object());
    next_due().set(DueTable{});
    EXPECT_EQ(h.call("get_timers").value, json::object());
    next_due().set(DueTable{{"water", {1780000000000ull, 1200000}}, {"adem", {1780000000500ull, 60000}}});
    json timers = *h.call("get_timers", {{"x", "y"}}).value;
    EXPECT_EQ(timers, json::parse(R"({"water":[1780000000000,1200000],"adem":[1780000000500,60000]})"));
    h.call("stop_tivolo");
    EXPECT_EQ(h.call("get_timers").value, json::object());
}

}  // namespace
}  // namespace wempo::testing
