// The day, the statistics record, the last done times and the countdowns.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "command_harness.h"
#include "core/tracking_format.h"

namespace wempo::testing {
namespace {

using nlohmann::json;

// Day keys in date form that sort as their numbers do.
std::string day(int n) {
    char text[32];
    // The year is 2025 plus n / 372, the month (n / 31) % 12 + 1 and the day n % 31 + 1, so
    // day(10) is "2025-01-11", day(31) is "2025-02-01" and day(372) is "2026-01-01".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2025 + n / 372, (n / 31) % 12 + 1, n % 31 + 1);
    return text;
}

// Builds a record whose days run from day(first) to day(last), each with a water count equal to
// its n, so any day left after a trim can be traced back to the n it came from.
TrackingData with_days(int first, int last, const std::string& today) {
    TrackingData t;
    t.today = today;
    for (int n = first; n <= last; ++n) t.days[day(n)].done["water"] = static_cast<std::uint32_t>(n);
    return t;
}

// Each case starts from a fresh harness; a nonzero first_kept means the record must be trimmed to
// ten days, and written tells whether set_today left a tracking file behind.
TEST(SetToday, WritesOnlyWhenTheDayChangesOrDaysAreDropped) {
    struct Case {
        const char* label;
        TrackingData before;
        std::string today;
        bool written;
        int first_kept;     // the oldest day left; 0 when the days stay as they were
        int last_kept = 0;  // the newest day left; 0 for the newest day before
    };
    // With twelve days and today day(12), days 1 and 2 go. With today day(1), days 2 to 12 all lie
    // after it, so the farthest, 11 and 12, go. With today day(11) only day 12 lies after it, so
    // it goes, then day 1 as the oldest, leaving 2 to 11. The fresh record already holds the empty
    // today, so nothing changes and no file appears.
    const Case cases[] = {
        {"same day, 10 days", with_days(1, 10, day(10)), day(10), false, 0},
        {"new day, 10 days", with_days(1, 10, day(10)), day(11), true, 0},
        {"same day, 12 days", with_days(1, 12, day(12)), day(12), true, 3},
        {"new day, 12 days", with_days(1, 12, day(12)), day(13), true, 3},
        // The days after the reported one go first.
        {"earlier day, 12 days", with_days(1, 12, day(12)), day(1), true, 1, 10},
        {"a day in the middle, 12 days", with_days(1, 12, day(12)), day(11), true, 2, 11},
        {"400 days loaded at start-up", with_days(1, 400, day(400)), day(400), true, 391},
        {"fresh record", TrackingData{}, "", false, 0},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        h.state->tracking->set(c.before);
        // set_today answers with JSON null whatever happens to the record.
        EXPECT_EQ(h.call("set_today", {{"today", c.today}}).value, json(nullptr)) << c.label;
        TrackingData after = h.state->tracking->get();
        EXPECT_EQ(after.today, c.today) << c.label;
        // Days left alone must equal the record from before, counts included.
        if (c.first_kept == 0) {
            EXPECT_EQ(after.days, c.before.days) << c.label;
        } else {
            // The map keeps its keys sorted, so after a trim the oldest kept day is first and the
            // newest is last.
            EXPECT_EQ(after.days.size(), 10u) << c.label;
            EXPECT_EQ(after.days.begin()->first, day(c.first_kept)) << c.label;
            EXPECT_EQ(after.days.rbegin()->first,
                      c.last_kept ? day(c.last_kept) : c.before.days.rbegin()->first)
                << c.label;
        }
        // A file shows that set_today wrote; its absence shows that it did not.
        std::optional<std::string> file = read_file(h.tracking_file);
        EXPECT_EQ(file.has_value(), c.written) << c.label;
        if (file) {
            // What was written must read back as the record now in memory.
            EXPECT_EQ(read_tracking_data(*file), after) << c.label;
        }
    }
}

// A flat battery sets the clock to 2000 at start; the network puts it right
// later. Ten real days are on record, and cards are counted meanwhile.
TEST(SetToday, AClockResetFarBackThenSetRightKeepsEveryRealDay) {
    CommandHarness h;
    TrackingData t;
    t.today = "2026-06-10";
    for (int d = 1; d <= 10; ++d) {
        char key[16];
        std::snprintf(key, sizeof key, "2026-06-%02d", d);
        t.days[key].done["water"] = static_cast<std::uint32_t>(d);
    }
    h.state->tracking->set(t);
    // The ten real keys, taken before any call, to compare against later.
    const std::set<std::string> real = [&] {
        std::set<std::string> keys;
        for (const auto& entry : t.days) keys.insert(entry.first);
        return keys;
    }();
    // Reads the keys held at the moment it is called.
    auto kept = [&] {
        std::set<std::string> keys;
        for (const auto& entry : h.state->tracking->get().days) keys.insert(entry.first);
        return keys;
    };

    // The reset clock reports a day before all ten real ones.
    h.call("set_today", {{"today", "2000-01-01"}});
    // Adds an eleventh day, under the reset date, straight into the record.
    h.state->tracking->with([](TrackingData& r) { r.days["2000-01-01"].done["ogen"] = 2; });
    // The same day reported again, now with eleven days on record.
    h.call("set_today", {{"today", "2000-01-01"}});
    std::set<std::string> all = real;
    all.insert("2000-01-01");
    EXPECT_EQ(kept(), all) << "while the clock is behind, nothing goes";
    // The count on 2026-06-10, the largest, is untouched.
    EXPECT_EQ(h.state->tracking->get().days.at("2026-06-10").done.at("water"), 10u);

    // Set right: 2000 is now the oldest day, and the first to go.
    h.call("set_today", {{"today", "2026-06-10"}});
    // With the right date back, the reset day is the oldest and goes, leaving exactly the ten real
    // days.
    EXPECT_EQ(kept(), real);
    // Each day left is compared with the record set at the start, so the trim changed no counts.
    for (const auto& [key, stats] : h.state->tracking->get().days)
        EXPECT_EQ(stats, t.days.at(key)) << key << " keeps its counts";
}

TEST(SetToday, KeysThatAreNotDatesAndDaysAfterTodayGoFirst) {
    const std::string today = "2026-12-16";
    struct Case {
        const char* label;
        std::vector<std::string> other;  // beside ten real days up to today; all go
    };
    const Case cases[] = {
        {"ten days dated 2099",
         {"2099-01-01", "2099-01-02", "2099-01-03", "2099-01-04", "2099-01-05", "2099-01-06", "2099-01-07",
          "2099-01-08", "2099-01-09", "2099-01-10"}},
        {"tomorrow", {"2026-12-17"}},
        {"keys that are not dates",
         {"", "zzzz", "9999-99-99", "2026-02-30", "2026-13-01", "2026-12-16 ", "+2026-12-1", "2026-1-160"}},
        {"the future and odd keys together", {"2099-12-31", "\xff", "2027-01-01"}},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        TrackingData t;
        t.today = today;
        // 2026-12-07 to 2026-12-16, with today's count the largest.
        for (int d = 7; d <= 16; ++d) {
            char key[16];
            std::snprintf(key, sizeof key, "2026-12-%02d", d);
            t.days[key].done["water"] = static_cast<std::uint32_t>(d);
        }
        // The extra keys carry a skipped count of 99, so they cannot be mistaken for real days.
        for (const std::string& key : c.other) t.days[key].skipped["water"] = 99;
        h.state->tracking->set(t);
        h.call("set_today", {{"today", today}});
        TrackingData after = h.state->tracking->get();
        // Whatever the extra keys, exactly the ten real days are left.
        EXPECT_EQ(after.days.size(), 10u) << c.label;
        ASSERT_TRUE(after.days.count(today)) << c.label << ": today's count survives";
        // 16 is the count given to the 16th, which is today.
        EXPECT_EQ(after.days.at(today).done.at("water"), 16u) << c.label;
        EXPECT_TRUE(after.days.count("2026-12-07")) << c.label << ": all ten real days stay";
        for (const std::string& key : c.other) EXPECT_FALSE(after.days.count(key)) << c.label << " " << key;
        std::optional<std::string> file = read_file(h.tracking_file);
        ASSERT_TRUE(file.has_value()) << c.label;
        EXPECT_EQ(read_tracking_data(*file), after) << c.label;
    }

    // With fewer real days, the future days nearest to today stay longest, and
    // a today that is not a date leaves the plain order of the texts.
    struct Partial {
        std::string today;
        std::vector<std::string> days, kept;
    };
    std::vector<std::string> twelve = {"2026-12-15", "2026-12-16", "2026-12-17", "2026-12-18",
                                       "2027-01-01", "2030-05-05", "2099-01-01", "2099-01-02",
                                       "2099-01-03", "2099-01-04", "2099-01-05", "odd"};
    // With today 2026-12-16, two days lie at or before it, nine after it, and "odd" is not a date:
    // "odd" goes first, then 2099-01-05 as the future day farthest off. With a today that is not a
    // date, "odd" still goes, and 2026-12-15, the smallest text among the dates, is the other day
    // dropped.
    const Partial partial[] = {
        {"2026-12-16",
         twelve,
         {"2026-12-15", "2026-12-16", "2026-12-17", "2026-12-18", "2027-01-01", "2030-05-05", "2099-01-01",
          "2099-01-02", "2099-01-03", "2099-01-04"}},
        {"not a date",
         twelve,
         {"2026-12-17", "2026-12-18", "2027-01-01", "2030-05-05", "2099-01-01", "2099-01-02", "2099-01-03",
          "2099-01-04", "2099-01-05", "2026-12-16"}},
    };
    for (const Partial& p : partial) {
        CommandHarness h;
        TrackingData t;
        // The record's today stays empty, so each call below changes the day.
        for (const std::string& key : p.days) t.days[key].done["water"] = 1;
        h.state->tracking->set(t);
        h.call("set_today", {{"today", p.today}});
        std::set<std::string> kept, expected(p.kept.begin(), p.kept.end());
        for (const auto& entry : h.state->tracking->get().days) kept.insert(entry.first);
        EXPECT_EQ(kept, expected) << p.today;
    }
}

// The first call gives a fresh record its first today and writes; once the file is removed, the
// same day again must not bring it back.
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
    // get_tracking answers with the record as a JSON string, not as an object.
    std::string fresh = h.call("get_tracking").value->get<std::string>();
    EXPECT_EQ(json::parse(fresh), json::parse(R"({"today":"","days":{}})"));
    // The text is byte for byte what write_tracking_data makes in its compact form.
    EXPECT_EQ(fresh, write_tracking_data(TrackingData{}, JsonForm::Compact));

    TrackingData t = with_days(1, 2, day(2));
    t.days[day(2)].snoozed["ogen"] = 3;
    h.state->tracking->set(t);
    std::string text = h.call("get_tracking").value->get<std::string>();
    // None of the keys or values here hold whitespace, so any space, newline or tab would come
    // from the layout.
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
    // The record round-trips, the snoozed count included.
    EXPECT_EQ(read_tracking_data(text), t);
}

TEST(GetLastDone, CopiesTheTableOrGivesAnEmptyObject) {
    CommandHarness h;
    // With nothing recorded the answer is an empty object, not null.
    EXPECT_EQ(h.call("get_last_done").value, json::object());
    // 1780000000123 does not fit in 32 bits, so the answer must carry the values whole.
    last_done_ms().set(std::map<std::string, std::uint64_t>{{"water", 1780000000123ull}, {"ogen", 5}});
    // Arguments the command does not use change nothing.
    EXPECT_EQ(h.call("get_last_done", {{"unrelated", 1}}).value,
              json::parse(R"({"water":1780000000123,"ogen":5})"));
}

TEST(GetTimers, EmptyWhileStoppedElseStartAndLengthPairs) {
    CommandHarness h;
    EXPECT_EQ(h.call("get_timers").value, json::object());
    // An empty table answers the same as no table at all.
    next_due().set(DueTable{});
    EXPECT_EQ(h.call("get_timers").value, json::object());
    // Each entry must come back as a two-element array of its start and its length.
    next_due().set(DueTable{{"water", {1780000000000ull, 1200000}}, {"adem", {1780000000500ull, 60000}}});
    json timers = *h.call("get_timers", {{"x", "y"}}).value;
    EXPECT_EQ(timers, json::parse(R"({"water":[1780000000000,1200000],"adem":[1780000000500,60000]})"));
    // After stop_tivolo the answer is empty again, though the table was set.
    h.call("stop_tivolo");
    EXPECT_EQ(h.call("get_timers").value, json::object());
}

}  // namespace
}  // namespace wempo::testing
