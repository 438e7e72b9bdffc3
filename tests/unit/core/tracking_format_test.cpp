/*
 * Checks the JSON reading and writing of TrackingData in both directions. A sample record is
 * written in pretty form, compared byte for byte with a fixture file, and then read back. Other
 * cases fix the exact empty and compact text. Two tables cover documents the reader takes,
 * including array forms and repeated keys, and documents it refuses, several with their exact
 * error text. The reader returns an optional and fills the error string it is given.
 */
#include "core/tracking_format.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace wempo {
namespace {

// The second day holds 4294967295, the largest 32-bit unsigned count, which must be written as
// plain digits. The first day has only empty maps.
TrackingData sample_tracking() {
    TrackingData t;
    t.today = "2026-03-02";
    t.days["2026-03-01"] = DayStats{};
    t.days["2026-03-02"].done = {{"custom_thee", 1}, {"water", 4294967295u}};
    t.days["2026-03-02"].snoozed = {{"ogen", 2}};
    return t;
}

TEST(TrackingFormat, PrettyFormMatchesTheFixtureByteForByte) {
    std::string fixture = testing::read_bytes(std::string(WEMPO_FIXTURES_DIR) + "/tracking_pretty.json");
    // An empty read means the fixture was not found under WEMPO_FIXTURES_DIR, so stopping here
    // keeps the comparison below from failing for that reason.
    ASSERT_FALSE(fixture.empty());
    EXPECT_EQ(write_tracking_data(sample_tracking(), JsonForm::Pretty), fixture);
    EXPECT_EQ(read_tracking_data(fixture), sample_tracking());
}

TEST(TrackingFormat, EmptyRecordAndCompactForm) {
    EXPECT_EQ(write_tracking_data(TrackingData{}, JsonForm::Pretty),
              "{\n  \"today\": \"\",\n  \"days\": {}\n}");
    EXPECT_EQ(read_tracking_data(write_tracking_data(TrackingData{}, JsonForm::Pretty)), TrackingData{});
    // The compact form has no spaces or line breaks, and days come out in key order. Each day
    // writes all three maps even when they are empty, as the 2026-03-01 entry shows.
    EXPECT_EQ(
        write_tracking_data(sample_tracking(), JsonForm::Compact),
        R"({"today":"2026-03-02","days":{"2026-03-01":{"done":{},"snoozed":{},"skipped":{}},)"
        R"("2026-03-02":{"done":{"custom_thee":1,"water":4294967295},"snoozed":{"ogen":2},"skipped":{}}}})");
}

TEST(TrackingFormat, AcceptedDocuments) {
    struct Case {
        const char* name;
        const char* text;
        TrackingData expected;
    };
    TrackingData twice;
    twice.days["d"].done = {{"water", 2}};
    TrackingData arrays;
    arrays.today = "t";
    arrays.days["d"].skipped = {{"nek", 3}};
    TrackingData max_count;
    max_count.days["d"].done = {{"w", 4294967295u}};
    // The first three cases all give `twice`, because a later duplicate of a day or of a count key
    // replaces the earlier one and unknown keys are skipped with their values. In the array form a
    // record is [today, days] and a day is [done, snoozed, skipped] by position, so {"nek":3}
    // lands in skipped.
    const Case cases[] = {
        {"same day twice keeps the later",
         R"({"today":"","days":{"d":{"done":{"water":1},"snoozed":{},"skipped":{}},)"
         R"("d":{"done":{"water":2},"snoozed":{},"skipped":{}}}})",
         twice},
        {"repeated count key keeps the later",
         R"({"today":"","days":{"d":{"done":{"water":7,"water":2},"snoozed":{},"skipped":{}}}})", twice},
        {"extra keys skipped at both levels",
         R"({"x":null,"today":"","days":{"d":{"done":{"water":2},"more":[{}],"snoozed":{},"skipped":{}}}})",
         twice},
        {"array forms", R"(["t",{"d":[{},{},{"nek":3}]}])", arrays},
        {"largest count", R"({"today":"","days":{"d":{"done":{"w":4294967295},"snoozed":{},"skipped":{}}}})",
         max_count},
    };
    // Values of any depth under unknown keys, at both levels.
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    // Each deep value is 200,000 nested empty arrays under an unknown key, and the read must still
    // succeed.
    std::string error;
    auto t = read_tracking_data(R"({"x":)" + deep + R"(,"today":"","days":{"d":{"done":{"water":2},"more":)" +
                                    deep + R"(,"snoozed":{},"skipped":{}}}})",
                                &error);
    ASSERT_TRUE(t.has_value()) << error;
    EXPECT_EQ(*t, twice);
    for (const auto& c : cases) {
        std::string error;
        auto t = read_tracking_data(c.text, &error);
        ASSERT_TRUE(t.has_value()) << c.name << ": " << error;
        EXPECT_EQ(*t, c.expected) << c.name;
    }
}

TEST(TrackingFormat, RejectedDocuments) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Wraps one day's JSON as day "d" of an otherwise valid record, so each case tests only the
    // day.
    auto day = [](const std::string& stats) { return R"({"today":"","days":{"d":)" + stats + "}}"; };
    // A null error only requires some message, while a text must match exactly. Counts must be
    // whole, non-negative and at most 4294967295, so 3.0 and 4294967296 both fail. Array forms
    // need exactly 3 elements for a day and 2 for the record.
    const Case cases[] = {
        {"count above u32", day(R"({"done":{"w":4294967296},"snoozed":{},"skipped":{}})"), nullptr},
        {"negative count", day(R"({"done":{"w":-1},"snoozed":{},"skipped":{}})"), nullptr},
        {"fractional count", day(R"({"done":{"w":3.0},"snoozed":{},"skipped":{}})"), nullptr},
        {"null count", day(R"({"done":{"w":null},"snoozed":{},"skipped":{}})"), nullptr},
        {"day without skipped", day(R"({"done":{},"snoozed":{}})"), "missing field `skipped`"},
        {"day field twice", day(R"({"done":{},"done":{},"snoozed":{},"skipped":{}})"),
         "duplicate field `done`"},
        {"day as array of two", day(R"([{},{}])"),
         "invalid length 2, expected struct DayStats with 3 elements"},
        {"day as array of four", day(R"([{},{},{},{}])"),
         "invalid length 4, expected struct DayStats with 3 elements"},
        {"day as a number", day("1"), "invalid type: integer `1`, expected struct DayStats"},
        {"without days", R"({"today":""})", "missing field `days`"},
        {"today twice", R"({"today":"","today":"","days":{}})", "duplicate field `today`"},
        {"array of one", R"([""])", "invalid length 1, expected struct TrackingData with 2 elements"},
        {"array of three", R"(["",{},1])", "invalid length 3, expected struct TrackingData with 2 elements"},
        {"a string", R"("x")", "invalid type: string \"x\", expected struct TrackingData"},
        {"today null", R"({"today":null,"days":{}})", nullptr},
        {"days as array", R"({"today":"","days":[]})", nullptr},
        {"byte-order mark", "\xEF\xBB\xBF{\"today\":\"\",\"days\":{}}", nullptr},
        {"invalid UTF-8 in a key", "{\"today\":\"\",\"days\":{},\"\xFF\":1}", nullptr},
        {"truncated", R"({"today":"","days":{})", nullptr},
        {"trailing text", R"({"today":"","days":{}} x)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read_tracking_data(c.text, &error).has_value());
        // Every refusal must leave a message, even where its wording is not fixed.
        EXPECT_FALSE(error.empty());
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
}

}  // namespace
}  // namespace wempo
