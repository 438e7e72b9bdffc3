/*
 * Checks record_stat, which adds one to the count of a kind (done, snoozed or skipped) for a type
 * under the day named by today, saves the tracking data to the file at path, and, for done, notes
 * the clock's wall time in milliseconds in a process-wide table read through last_done_ms. The
 * fixture gives each test a fresh temporary folder and a manual clock, and clears the process-wide
 * tables before and after, so a time noted in one test never shows in another. The last test
 * checks unix_millis, which turns a wall time into those milliseconds.
 */
#include "core/day_stats.h"

#include <gtest/gtest.h>

#include <thread>

#include "manual_clock.h"
#include "core/tracking_format.h"
#include "temp_folder.h"

namespace wempo {
namespace {

namespace fs = std::filesystem;

class RecordStat : public ::testing::Test {
protected:
    testing::TempFolder tmp;
    ManualClock clock;
    // Held in cells shared with record_stat, so a test can set today before a call and read the
    // result after it.
    Cell<TrackingData> tracking = make_cell(TrackingData{});
    Cell<fs::path> path = make_cell(fs::path{});
    void SetUp() override {
        reset_process_tables();
        // The file sits in a folder inside the temporary one, so a save has to make that folder
        // first.
        path->set(tmp.path() / "Wempo" / "tracking.json");
        // A fixed wall time with a millisecond part of 123, so the noted time can be compared
        // exactly and shows milliseconds are kept.
        clock.set_wall(WallTime{} + std::chrono::milliseconds(1'700'000'000'123));
    }
    void TearDown() override { reset_process_tables(); }
    // Reads the saved file back through the program's own reader, so it can be compared with the
    // data in memory.
    std::optional<TrackingData> on_disk() {
        auto text = testing::read_bytes(path->get());
        return read_tracking_data(text);
    }
};

TEST_F(RecordStat, FirstDoneCreatesTheDayCountsNotesTheTimeAndSaves) {
    tracking->with([](TrackingData& t) { t.today = "2026-05-01"; });
    record_stat(tracking, "done", "water", path, clock);

    TrackingData expected;
    expected.today = "2026-05-01";
    expected.days["2026-05-01"].done["water"] = 1;
    EXPECT_EQ(tracking->get(), expected);
    EXPECT_EQ(on_disk(), expected);
    auto done = last_done_ms().get();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, (std::map<std::string, std::uint64_t>{{"water", 1'700'000'000'123}}));
}

TEST_F(RecordStat, SecondDoneCountsTwoAndReplacesTheTime) {
    tracking->with([](TrackingData& t) { t.today = "2026-05-01"; });
    record_stat(tracking, "done", "water", path, clock);
    // 61 seconds later the note becomes 1'700'000'000'123 + 61'000 = 1'700'000'061'123: the latest
    // done replaces the first.
    clock.advance(std::chrono::milliseconds(61'000));
    record_stat(tracking, "done", "water", path, clock);
    EXPECT_EQ(tracking->get().days.at("2026-05-01").done.at("water"), 2u);
    EXPECT_EQ(last_done_ms().get()->at("water"), 1'700'000'061'123u);
}

TEST_F(RecordStat, EachKindCountsInItsOwnMap) {
    struct Case {
        const char* kind;
        const char* type;
        // Pointer to the DayStats map the kind must land in, so one loop checks all three kinds.
        Counts DayStats::*map;
        bool notes_time;
    };
    const Case cases[] = {
        {"done", "nek", &DayStats::done, true},
        {"snoozed", "custom_thee", &DayStats::snoozed, false},
        {"skipped", "ogen", &DayStats::skipped, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Cleared in each pass, since a done noted earlier would otherwise still show for snoozed
        // and skipped.
        reset_process_tables();
        tracking->set(TrackingData{"d", {}});
        record_stat(tracking, c.kind, c.type, path, clock);
        DayStats expected;
        (expected.*c.map)[c.type] = 1;
        EXPECT_EQ(tracking->get().days.at("d"), expected);
        EXPECT_EQ(on_disk(), tracking->get());
        EXPECT_EQ(last_done_ms().get().has_value(), c.notes_time);
    }
}

TEST_F(RecordStat, OnceIsNeverCountedNotedOrSaved) {
    for (const char* kind : {"done", "snoozed", "skipped"}) {
        // The tracking is not reset between kinds, so an empty TrackingData after each shows that
        // no kind added anything, not even an empty day.
        record_stat(tracking, kind, "once", path, clock);
        EXPECT_EQ(tracking->get(), TrackingData{}) << kind;
        EXPECT_FALSE(last_done_ms().get().has_value()) << kind;
        EXPECT_FALSE(fs::exists(path->get())) << kind;
    }
}

TEST_F(RecordStat, EmptyTodayCountsUnderTheEmptyDayAndTodayIsNeverChanged) {
    // With today empty the count goes under the day "". After today is set, the count goes under
    // the new day, and 48 hours on the clock do not change today, so the day always comes from
    // today and not from the clock.
    record_stat(tracking, "skipped", "water", path, clock);
    EXPECT_EQ(tracking->get().today, "");
    EXPECT_EQ(tracking->get().days.at("").skipped.at("water"), 1u);
    tracking->with([](TrackingData& t) { t.today = "2026-01-01"; });
    clock.advance(std::chrono::hours(48));
    record_stat(tracking, "skipped", "water", path, clock);
    EXPECT_EQ(tracking->get().today, "2026-01-01");
    EXPECT_EQ(tracking->get().days.at("2026-01-01").skipped.at("water"), 1u);
    EXPECT_EQ(tracking->get().days.at("").skipped.at("water"), 1u);
}

TEST_F(RecordStat, ACountAtTheLargestStorableNumberStaysThere) {
    // The largest std::uint32_t: a count already there stays there instead of wrapping to 0.
    constexpr std::uint32_t kMax = 4294967295u;
    for (const char* kind : {"done", "snoozed", "skipped"}) {
        SCOPED_TRACE(kind);
        TrackingData full{"d", {}};
        // All three maps are full, so the comparison below also shows that the kinds not recorded
        // are left untouched.
        for (Counts* c : {&full.days["d"].done, &full.days["d"].snoozed, &full.days["d"].skipped}) {
            (*c)["water"] = kMax;
            (*c)["nek"] = kMax - 1;
        }
        tracking->set(full);
        record_stat(tracking, kind, "water", path, clock);
        record_stat(tracking, kind, "nek", path, clock);  // reaches the largest
        record_stat(tracking, kind, "nek", path, clock);  // and stays there
        TrackingData expected = full;
        DayStats& day = expected.days["d"];
        Counts& counted = std::string(kind) == "done"      ? day.done
                          : std::string(kind) == "snoozed" ? day.snoozed
                                                           : day.skipped;
        counted["nek"] = kMax;
        EXPECT_EQ(tracking->get(), expected);
        EXPECT_EQ(on_disk(), expected);
    }
}

TEST_F(RecordStat, UnwritableFileKeepsTheCountInMemory) {
    // A plain file stands where the folder of the path should be, so the save cannot make its
    // folder and fails.
    testing::write_bytes(tmp.path() / "blocker", "x");
    path->set(tmp.path() / "blocker" / "tracking.json");
    // The failed save must not throw, and the count must still be in memory.
    EXPECT_NO_THROW(record_stat(tracking, "done", "water", path, clock));
    EXPECT_EQ(tracking->get().days.at("").done.at("water"), 1u);
}

TEST_F(RecordStat, TwoThreadsAtOnceNeverLoseACount) {
    tracking->with([](TrackingData& t) { t.today = "d"; });
    constexpr int kEach = 50;
    // The thread names are only labels: both threads call record_stat on the same cells at once.
    std::thread scheduler([&] {
        for (int i = 0; i < kEach; ++i) record_stat(tracking, "done", "water", path, clock);
    });
    std::thread main_thread([&] {
        for (int i = 0; i < kEach; ++i) {
            record_stat(tracking, "snoozed", "water", path, clock);
            record_stat(tracking, "done", "water", path, clock);
        }
    });
    scheduler.join();
    main_thread.join();
    TrackingData t = tracking->get();
    // 50 dones from each thread make 100. The file must also end up equal to memory, so the last
    // save holds every count.
    EXPECT_EQ(t.days.at("d").done.at("water"), 2u * kEach);
    EXPECT_EQ(t.days.at("d").snoozed.at("water"), static_cast<std::uint32_t>(kEach));
    EXPECT_EQ(on_disk(), t);
}

TEST(UnixMillis, WholeMillisecondsRoundedDownAndZeroBeforeTheEpoch) {
    using std::chrono::microseconds;
    struct Case {
        WallTime at;
        std::uint64_t ms;
    };
    // Microseconds are cut down to whole milliseconds: 1'700'000'000'123'999 µs gives
    // 1'700'000'000'123 and 999 µs gives 0. Any time before the epoch gives 0, not a wrapped-round
    // unsigned value.
    const Case cases[] = {
        {WallTime{}, 0},
        {WallTime{} + microseconds(1'700'000'000'123'999), 1'700'000'000'123},
        {WallTime{} + microseconds(999), 0},
        {WallTime{} - microseconds(1), 0},
        {WallTime{} - std::chrono::hours(24), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(unix_millis(c.at), c.ms);
}

}  // namespace
}  // namespace wempo
