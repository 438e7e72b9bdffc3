/*
 * Tests start-up: how older popup position names are translated, how a stored settings record is
 * merged over the defaults and a reminder catalogue, how load_initial_state reads the settings and
 * tracking files into shared state, and how resolve_data_folder picks the data folder. The merge
 * tests change one field of a base record per case and compare the result against the defaults
 * changed the matching way. The file tests use a TempFolder and a ManualClock fixed at kStartSecs,
 * so rejected files get predictable names, which moved_name rebuilds. A bad file must be moved or
 * copied aside byte for byte, with one line on stderr. A good file, a missing file or one that is
 * not a regular file must leave the folder untouched and print nothing.
 */
#include "core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "core/catalogue.h"
#include "core/data_files.h"
#include "core/day_keys.h"
#include "core/settings_format.h"
#include "core/tracking_format.h"
#include "device_node.h"
#include "fifo_watchdog.h"
#include "manual_clock.h"
#include "temp_folder.h"

namespace wempo {
namespace {

namespace fs = std::filesystem;

// Only these four names, spelled with exactly this capitalisation, are mapped. Other
// capitalisations, a trailing space, names that are already English, unknown text and the empty
// string all come back unchanged.
TEST(NormalizePopupPosition, OnlyTheFourOlderNamesAreTranslated) {
    const std::pair<const char*, const char*> cases[] = {
        {"Rechtsboven", "top-right"},   {"Rechtsonder", "bottom-right"},
        {"Linksboven", "top-left"},     {"Linksonder", "bottom-left"},
        {"linksonder", "linksonder"},   {"LINKSBOVEN", "LINKSBOVEN"},
        {"Linksonder ", "Linksonder "}, {"top-left", "top-left"},
        {"Top-Left", "Top-Left"},       {"", ""},
        {"middle", "middle"},
    };
    // The input is streamed into the failure message so a failing case names itself.
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_popup_position(in), out) << in;
}

// A stored record holding only the required fields with usable values.
SavedData base_record() {
    // Only popup_duration and popup_position are set. Both match the InitialSettings defaults (5
    // and top-right), so the base record by itself must yield exactly defaults().
    SavedData d;
    d.popup_duration = 5;
    d.popup_position = "top-right";
    return d;
}

// The expected result when nothing usable is stored: InitialSettings' own defaults plus the
// built-in reminder table. This only works if builtin_catalogue and builtin_reminder_table
// describe the same reminders.
InitialSettings defaults() {
    InitialSettings s;
    s.reminders = builtin_reminder_table();
    return s;
}

// Builds the Reminder a stored custom entry should become. Fields not set here keep Reminder's
// defaults, so a custom reminder is expected to carry no messages of its own.
Reminder custom(const std::string& title, const std::string& subtitle, std::uint64_t interval, bool enabled) {
    Reminder r;
    r.custom_title = title;
    r.custom_subtitle = subtitle;
    r.interval_secs = interval;
    r.enabled = enabled;
    return r;
}

// Each case edits the base record through `stored` and the expected settings through `expected`. A
// case with `none` expects the stored value to be rejected and the default kept. Language accepts
// only the exact lowercase codes. Volume keeps 0, rejects negatives and caps values above 1.0.
// Snooze and idle minutes reject 0, but popup duration accepts 0. Schedule days are used only when
// there are exactly seven.
TEST(InitialSettings, EveryStartUpRule) {
    struct Case {
        const char* name;
        std::function<void(SavedData&)> stored;
        std::function<void(InitialSettings&)> expected;
    };
    // The expected-side no-op: the result must equal the unchanged defaults.
    auto none = [](InitialSettings&) {};
    const Case cases[] = {
        {"only the required fields: defaults hold", [](SavedData&) {}, none},
        {"language absent", [](SavedData& d) { d.language = ""; }, none},
        {"language in capitals", [](SavedData& d) { d.language = "EN"; }, none},
        {"language other than the three", [](SavedData& d) { d.language = "de"; }, none},
        {"language en", [](SavedData& d) { d.language = "en"; },
         [](InitialSettings& s) { s.language = "en"; }},
        {"language es", [](SavedData& d) { d.language = "es"; },
         [](InitialSettings& s) { s.language = "es"; }},
        {"language nl", [](SavedData& d) { d.language = "nl"; }, none},
        {"volume absent", [](SavedData& d) { d.sound_volume.reset(); }, none},
        {"volume 0: silent, as it was set", [](SavedData& d) { d.sound_volume = 0.0; },
         [](InitialSettings& s) { s.sound_volume = 0.0; }},
        {"volume negative", [](SavedData& d) { d.sound_volume = -0.3; }, none},
        {"volume 2.5 capped", [](SavedData& d) { d.sound_volume = 2.5; },
         [](InitialSettings& s) { s.sound_volume = 1.0; }},
        {"volume 0.3", [](SavedData& d) { d.sound_volume = 0.3; },
         [](InitialSettings& s) { s.sound_volume = 0.3; }},
        {"volume 1.0", [](SavedData& d) { d.sound_volume = 1.0; },
         [](InitialSettings& s) { s.sound_volume = 1.0; }},
        {"snooze 0", [](SavedData& d) { d.snooze_duration = 0; }, none},
        {"snooze 7", [](SavedData& d) { d.snooze_duration = 7; },
         [](InitialSettings& s) { s.snooze_duration = 7; }},
        {"idle minutes 0", [](SavedData& d) { d.idle_minutes = 0; }, none},
        {"idle minutes 12", [](SavedData& d) { d.idle_minutes = 12; },
         [](InitialSettings& s) { s.idle_minutes = 12; }},
        {"popup duration 0 stays 0", [](SavedData& d) { d.popup_duration = 0; },
         [](InitialSettings& s) { s.popup_duration = 0; }},
        {"popup duration 30", [](SavedData& d) { d.popup_duration = 30; },
         [](InitialSettings& s) { s.popup_duration = 30; }},
        {"popup size empty", [](SavedData& d) { d.popup_size = ""; }, none},
        {"popup size with a capital", [](SavedData& d) { d.popup_size = "Large"; }, none},
        {"popup size unknown", [](SavedData& d) { d.popup_size = "huge"; }, none},
        {"popup size small", [](SavedData& d) { d.popup_size = "small"; },
         [](InitialSettings& s) { s.popup_size = "small"; }},
        {"popup size large", [](SavedData& d) { d.popup_size = "large"; },
         [](InitialSettings& s) { s.popup_size = "large"; }},
        {"older position name", [](SavedData& d) { d.popup_position = "Linksonder"; },
         [](InitialSettings& s) { s.popup_position = "bottom-left"; }},
        {"older name in other capitals kept", [](SavedData& d) { d.popup_position = "linksonder"; },
         [](InitialSettings& s) { s.popup_position = "linksonder"; }},
        {"unknown position kept", [](SavedData& d) { d.popup_position = "centre"; },
         [](InitialSettings& s) { s.popup_position = "centre"; }},
        {"empty position kept", [](SavedData& d) { d.popup_position = ""; },
         [](InitialSettings& s) { s.popup_position = ""; }},
        {"flags taken",
         [](SavedData& d) {
             // All four flags default to false (see expect_defaults), so setting each to true
             // shows every one is copied across.
             d.sound_enabled = true;
             d.dark_mode = true;
             d.idle_pause = true;
             d.fullscreen_pause = true;
         },
         [](InitialSettings& s) {
             s.sound_enabled = true;
             s.dark_mode = true;
             s.idle_pause = true;
             s.fullscreen_pause = true;
         }},
        {"six schedule days", [](SavedData& d) { d.schedule_days = std::vector<bool>(6, false); }, none},
        {"eight schedule days", [](SavedData& d) { d.schedule_days = std::vector<bool>(8, false); }, none},
        {"seven schedule days",
         [](SavedData& d) { d.schedule_days = {false, true, true, true, true, true, false}; },
         [](InitialSettings& s) { s.schedule.days = {false, true, true, true, true, true, false}; }},
        {"empty schedule start keeps 09:00", [](SavedData& d) { d.schedule_end = "16:00"; },
         [](InitialSettings& s) { s.schedule.end = "16:00"; }},
        {"schedule start and end",
         [](SavedData& d) {
             d.schedule_start = "07:15";
             d.schedule_end = "15:30";
         },
         [](InitialSettings& s) {
             s.schedule.start = "07:15";
             s.schedule.end = "15:30";
         }},
        {"schedule on with no other schedule key", [](SavedData& d) { d.schedule_enabled = true; },
         [](InitialSettings& s) { s.schedule.enabled = true; }},
        {"built-in flag and interval from the maps",
         [](SavedData& d) {
             // Map entries apply by key to the built-in reminders. water gets both a flag and an
             // interval, nek only a flag and kaak only an interval. Each field the maps leave out
             // keeps its catalogue value.
             d.reminder_enabled = {{"water", false}, {"nek", true}};
             d.reminder_intervals = {{"water", 600}, {"kaak", 60}};
         },
         [](InitialSettings& s) {
             s.reminders["water"].enabled = false;
             s.reminders["water"].interval_secs = 600;
             s.reminders["nek"].enabled = true;
             s.reminders["kaak"].interval_secs = 60;
         }},
        {"map keys that name no reminder are ignored",
         [](SavedData& d) {
             // A key that names neither a catalogue entry nor a custom reminder creates nothing,
             // so the result still equals defaults().
             d.reminder_enabled = {{"custom_gone", true}};
             d.reminder_intervals = {{"custom_gone", 5}};
         },
         none},
        {"custom reminder added with its own flag and interval",
         [](SavedData& d) {
             // For a custom reminder, its own fields win over the maps. The map's false and 1 are
             // not applied, so the reminder keeps enabled true and interval 900.
             d.custom_reminders = {{"custom_thee", "Thee", "Zet thee", 900, true}};
             d.reminder_enabled = {{"custom_thee", false}};
             d.reminder_intervals = {{"custom_thee", 1}};
         },
         [](InitialSettings& s) { s.reminders["custom_thee"] = custom("Thee", "Zet thee", 900, true); }},
        {"custom reminder under water replaces the built-in",
         [](SavedData& d) {
             // A custom entry under a built-in key replaces the whole built-in entry, messages
             // included. The maps' true and 5 are again ignored.
             d.custom_reminders = {{"water", "Mijn water", "Drink", 77, false}};
             d.reminder_enabled = {{"water", true}};
             d.reminder_intervals = {{"water", 5}};
         },
         [](InitialSettings& s) { s.reminders["water"] = custom("Mijn water", "Drink", 77, false); }},
        {"two custom reminders with one key: the later wins",
         [](SavedData& d) {
             // With a duplicate key the later entry overwrites the earlier one, so the order of
             // custom_reminders decides the result.
             d.custom_reminders = {{"custom_a", "First", "1", 10, true},
                                   {"custom_a", "Second", "2", 20, false}};
         },
         [](InitialSettings& s) { s.reminders["custom_a"] = custom("Second", "2", 20, false); }},
    };
    // Each case starts from fresh copies of the base record and the defaults, so one case's edits
    // cannot leak into the next.
    for (const auto& c : cases) {
        SavedData stored = base_record();
        c.stored(stored);
        InitialSettings expected = defaults();
        c.expected(expected);
        EXPECT_EQ(initial_settings(stored, builtin_catalogue()), expected) << c.name;
    }
}

// std::nullopt means no stored record at all. The extra checks pin the default values themselves,
// so a change to a default fails here by name, not only through the equality.
TEST(InitialSettings, NoRecordGivesTheCatalogueAndDefaults) {
    InitialSettings s = initial_settings(std::nullopt, builtin_catalogue());
    EXPECT_EQ(s, defaults());
    EXPECT_EQ(s.popup_duration, 5u);
    EXPECT_EQ(s.popup_position, "top-right");
    EXPECT_EQ(s.popup_size, "medium");
    EXPECT_EQ(s.snooze_duration, 5u);
    EXPECT_EQ(s.language, "nl");
    EXPECT_EQ(s.sound_volume, 0.5);
    EXPECT_EQ(s.schedule, default_schedule());
}

// The reminders come only from the catalogue passed in. water is in the map but not in cat, so it
// is dropped. b's catalogue flag false is overridden to true, its interval 20 is kept, and a keeps
// its single message variant.
TEST(InitialSettings, UsesTheGivenCatalogue) {
    std::vector<CatalogueEntry> cat = {{"a", 10, true, {MessageVariant{"1", "2", "3", "4", "5", "6"}}},
                                       {"b", 20, false, {}}};
    SavedData d = base_record();
    d.reminder_enabled = {{"b", true}, {"water", false}};
    InitialSettings s = initial_settings(d, cat);
    ASSERT_EQ(s.reminders.size(), 2u);
    EXPECT_TRUE(s.reminders.at("a").enabled);
    EXPECT_EQ(s.reminders.at("a").messages.size(), 1u);
    EXPECT_TRUE(s.reminders.at("b").enabled);
    EXPECT_EQ(s.reminders.at("b").interval_secs, 20u);
}

// The wall-clock second that counts as "now" in the file tests. Names of rejected files carry this
// number.
constexpr std::uint64_t kStartSecs = 1'765'000'000;

class StartupFiles : public ::testing::Test {
protected:
    // Every StartupFiles test starts at kStartSecs. A test that moves the clock must move it back
    // before it checks names built with moved_name.
    void SetUp() override { clock.set_wall(WallTime{} + std::chrono::seconds(kStartSecs)); }
    testing::TempFolder tmp;
    ManualClock clock;
    // Builds the same paths on every call, so tests can call paths() again and compare. The data
    // folder is not created here, which FirstStartCreatesNothingAndHoldsDefaults relies on.
    DataPaths paths() {
        DataPaths p;
        p.data_folder = tmp.path() / "Wempo";
        p.settings = p.data_folder / "settings.json";
        p.tracking = p.data_folder / "tracking.json";
        return p;
    }
};

// Checks each setting in the state against the built-in defaults. Flags are read with load() and
// the other values with get(). Used after any start-up that must fall back to defaults.
void expect_defaults(TivoloState& s) {
    EXPECT_EQ(s.reminders->get(), builtin_reminder_table());
    EXPECT_EQ(s.popup_duration->get(), 5u);
    EXPECT_EQ(s.popup_position->get(), "top-right");
    EXPECT_EQ(s.popup_size->get(), "medium");
    EXPECT_FALSE(s.sound_enabled->load());
    EXPECT_FALSE(s.dark_mode->load());
    EXPECT_EQ(s.snooze_duration->get(), 5u);
    EXPECT_FALSE(s.idle_pause->load());
    EXPECT_EQ(s.idle_minutes->get(), 5u);
    EXPECT_FALSE(s.fullscreen_pause->load());
    EXPECT_EQ(s.language->get(), "nl");
    EXPECT_EQ(s.sound_volume->get(), 0.5);
    EXPECT_EQ(s.schedule->get(), default_schedule());
}

// With no data folder at all, the state must hold defaults and empty tracking and keep the given
// paths. It must also start inactive, with no do-not-disturb time and no snoozes, and start-up
// must not create the folder.
TEST_F(StartupFiles, FirstStartCreatesNothingAndHoldsDefaults) {
    auto s = load_initial_state(paths(), clock);
    expect_defaults(*s);
    EXPECT_EQ(s->tracking->get(), TrackingData{});
    EXPECT_EQ(s->settings_path->get(), paths().settings);
    EXPECT_EQ(s->tracking_path->get(), paths().tracking);
    EXPECT_FALSE(s->active->load());
    EXPECT_FALSE(s->dnd_until->get().has_value());
    EXPECT_TRUE(s->snoozed_until->get().empty());
    EXPECT_FALSE(fs::exists(paths().data_folder));
}

// The expected values are the ones in the two fixture files. The table of 12 holds the built-in
// reminders merged with the fixture's custom_thee.
TEST_F(StartupFiles, StoredFilesAreApplied) {
    fs::create_directories(paths().data_folder);
    fs::copy_file(std::string(WEMPO_FIXTURES_DIR) + "/settings_pretty.json", paths().settings);
    fs::copy_file(std::string(WEMPO_FIXTURES_DIR) + "/tracking_pretty.json", paths().tracking);
    auto s = load_initial_state(paths(), clock);
    EXPECT_EQ(s->popup_duration->get(), 8u);
    EXPECT_EQ(s->popup_position->get(), "bottom-left");
    EXPECT_EQ(s->popup_size->get(), "large");
    EXPECT_TRUE(s->dark_mode->load());
    EXPECT_TRUE(s->sound_enabled->load());
    EXPECT_EQ(s->snooze_duration->get(), 10u);
    EXPECT_TRUE(s->idle_pause->load());
    EXPECT_EQ(s->idle_minutes->get(), 15u);
    EXPECT_EQ(s->language->get(), "es");
    EXPECT_EQ(s->sound_volume->get(), 0.35);
    EXPECT_EQ(s->schedule->get(),
              (Schedule{"08:30", "17:45", {true, true, true, true, true, false, false}, true}));
    auto table = s->reminders->get();
    EXPECT_EQ(table.size(), 12u);
    EXPECT_FALSE(table.at("ogen").enabled);
    EXPECT_EQ(table.at("custom_thee").interval_secs, 5400u);
    EXPECT_EQ(s->tracking->get().today, "2026-03-02");
    EXPECT_EQ(s->tracking->get().days.at("2026-03-02").snoozed.at("ogen"), 2u);
}

// The n-th file moved aside within one second (from 0).
fs::path moved_name(const fs::path& file, std::size_t n) {
    // n counts files moved aside in the same second. n 0 gets no suffix, n 1 gets "-2" and n 2
    // gets "-3"; there is never a "-1". For example, settings.json with n 1 becomes
    // settings.rejected-<kStartSecs>-2.json in the same folder.
    std::string suffix = n == 0 ? "" : "-" + std::to_string(n + 1);
    return file.parent_path() /
           (file.stem().string() + ".rejected-" + std::to_string(kStartSecs) + suffix + ".json");
}

// Each bad settings file must be rejected as a whole: defaults are used, the file is moved aside
// unchanged, and one stderr line names where it went.
TEST_F(StartupFiles, BadSettingsFilesAreIgnoredWholeAndMovedAsideUnchanged) {
    std::string good = testing::read_bytes(std::string(WEMPO_FIXTURES_DIR) + "/settings_pretty.json");
    std::string no_position = good;
    // Removing the whole popup_position line leaves valid JSON that lacks a required field. The
    // ASSERT_NE below confirms the removal changed the text.
    no_position.erase(no_position.find("  \"popup_position\""),
                      std::string("  \"popup_position\": \"bottom-left\",\n").size());
    std::string null_dark = good;
    // 17 is the length of "\"dark_mode\": true" (11 + 2 + 4 characters), so only that pair is
    // replaced by an explicit null.
    null_dark.replace(null_dark.find("\"dark_mode\": true"), 17, "\"dark_mode\": null");
    std::string bad_utf8 = good;
    // Replaces the four characters of the quoted "es" with a string holding a byte that is not
    // valid UTF-8. The JSON structure stays intact.
    bad_utf8.replace(bad_utf8.find("\"es\""), 4, "\"e\xFF\"");
    // Whitespace is allowed around the record, but not past the size limit.
    std::string oversized = good + std::string(kDataFileSizeLimit, ' ');
    // The cases cover broken syntax, a byte-order mark in the wrong place or twice, extra text, a
    // missing field, a null, bad encoding, the wrong top-level type, an empty file and an
    // oversized file. All of them must have the same outcome.
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + good},
        {"a byte-order mark after the first space", " \xEF\xBB\xBF" + good},
        {"text after the record", good + "\n}"},
        {"without popup_position", no_position},
        {"null for an optional field", null_dark},
        {"invalid UTF-8", bad_utf8},
        {"an array", "[]"},
        {"empty file", ""},
        {"larger than the limit", oversized},
    };
    ASSERT_NE(no_position, good);
    fs::create_directories(paths().data_folder);
    // One start a second earlier left its own rejected file behind.
    clock.set_wall(WallTime{} + std::chrono::seconds(kStartSecs - 1));
    // "older" is not JSON, so this start moves it aside under the previous second's number. That
    // file must not collide with, or shift the suffixes of, the files moved at kStartSecs.
    testing::write_bytes(paths().settings, "older");
    load_initial_state(paths(), clock);
    clock.set_wall(WallTime{} + std::chrono::seconds(kStartSecs));
    // n follows moved_name's numbering for files moved within kStartSecs.
    std::size_t n = 0;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The file is written again for each case because the previous start moved it away.
        testing::write_bytes(paths().settings, bytes);
        ::testing::internal::CaptureStderr();
        auto s = load_initial_state(paths(), clock);
        const std::string said = ::testing::internal::GetCapturedStderr();
        expect_defaults(*s);
        const fs::path moved = moved_name(paths().settings, n++);
        EXPECT_FALSE(fs::exists(paths().settings));
        // The moved file must hold exactly the written bytes, including for the empty and
        // oversized cases.
        EXPECT_TRUE(testing::read_bytes(moved) == bytes);
        EXPECT_EQ(said, "settings.json could not be used and was moved to " + moved.string() +
                            "; starting from the default settings\n");
    }
    // Every earlier one is still there, untouched.
    EXPECT_EQ(testing::read_bytes(paths().data_folder /
                                  ("settings.rejected-" + std::to_string(kStartSecs - 1) + ".json")),
              "older");
    // Later files in the same second must not overwrite the first one moved.
    EXPECT_EQ(testing::read_bytes(moved_name(paths().settings, 0)), cases[0].second);
    // No file exists past the last number used, so each rejection produced exactly one file.
    EXPECT_FALSE(fs::exists(moved_name(paths().settings, n)));
}

// Stderr is captured across two starts, one with no folder and one with good files. Neither may
// print anything, and only the two data files may remain.
TEST_F(StartupFiles, AGoodFileOrNoFileIsNeverMoved) {
    ::testing::internal::CaptureStderr();
    load_initial_state(paths(), clock);
    fs::create_directories(paths().data_folder);
    fs::copy_file(std::string(WEMPO_FIXTURES_DIR) + "/settings_pretty.json", paths().settings);
    fs::copy_file(std::string(WEMPO_FIXTURES_DIR) + "/tracking_pretty.json", paths().tracking);
    load_initial_state(paths(), clock);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(paths().data_folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{"settings.json", "tracking.json"}));
}

// A folder where a data file is expected counts as no file: defaults, no message, and the folder
// is neither moved nor removed.
TEST_F(StartupFiles, SettingsPathThatIsAFolderGivesDefaults) {
    fs::create_directories(paths().settings);
    fs::create_directories(paths().tracking);
    ::testing::internal::CaptureStderr();
    auto s = load_initial_state(paths(), clock);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    expect_defaults(*s);
    EXPECT_EQ(s->tracking->get(), TrackingData{});
    EXPECT_TRUE(fs::is_directory(paths().settings));
    EXPECT_TRUE(fs::is_directory(paths().tracking));
}

// FIFOs stand in place of both files. Per its failure message, a true result from finish() means
// start-up waited for a writer; it must instead treat the FIFOs as absent and leave them in place.
TEST_F(StartupFiles, AFifoInPlaceOfTheFilesReadsAsNoFileWithoutWaiting) {
    fs::create_directories(paths().data_folder);
    ASSERT_EQ(mkfifo(paths().settings.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(paths().tracking.c_str(), 0600), 0);
    testing::FifoWatchdog watchdog({paths().settings, paths().tracking});
    ::testing::internal::CaptureStderr();
    auto s = load_initial_state(paths(), clock);
    EXPECT_FALSE(watchdog.finish()) << "start-up waited for a writer";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    expect_defaults(*s);
    EXPECT_EQ(s->tracking->get(), TrackingData{});
    EXPECT_TRUE(fs::is_fifo(paths().settings));
    EXPECT_TRUE(fs::is_fifo(paths().tracking));
}

TEST_F(StartupFiles, ADeviceInPlaceOfTheFilesReadsAsNoFile) {
    fs::create_directories(paths().data_folder);
    // Endless bytes: without a limit the read would run until memory runs out.
    // The nodes are the test's own, with the numbers of the zero and random devices.
    const fs::path zero = paths().data_folder.parent_path() / "zero",
                   random = paths().data_folder.parent_path() / "urandom";
    WEMPO_MAKE_DEVICE_NODE(zero, S_IFCHR, makedev(1, 5));
    WEMPO_MAKE_DEVICE_NODE(random, S_IFCHR, makedev(1, 9));
    // Links, not the nodes themselves, sit at the data paths. Start-up must follow them, treat
    // what they lead to as no file, and leave the links in place.
    fs::create_symlink(zero, paths().settings);
    fs::create_symlink(random, paths().tracking);
    ::testing::internal::CaptureStderr();
    auto s = load_initial_state(paths(), clock);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    expect_defaults(*s);
    EXPECT_EQ(s->tracking->get(), TrackingData{});
    EXPECT_TRUE(fs::is_symlink(paths().settings));
    EXPECT_TRUE(fs::is_symlink(paths().tracking));
}

// The file holds 405 distinct days. Only the newest 400 must be kept in memory, and the file
// itself must stay as written.
TEST_F(StartupFiles, KeepsTheNewest400DaysInMemoryOnly) {
    TrackingData t;
    t.today = "2026-12-31";
    std::vector<std::string> keys;
    for (int i = 0; i < 405; ++i) {
        char day[16];
        // For example, i 0 gives year 2024, month 1, day 1, and i 28 moves on to month 2. i 336
        // (twelve months of 28 days) wraps to year 2025, month 1. Each i gives a distinct,
        // zero-padded key.
        std::snprintf(day, sizeof day, "%04d-%02d-%02d", 2024 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);
        keys.push_back(day);
        // The done count equals i, so every day holds different data.
        t.days[day].done["water"] = static_cast<std::uint32_t>(i);
    }
    ASSERT_EQ(t.days.size(), 405u);
    fs::create_directories(paths().data_folder);
    // The file is produced by the real writer, so only start-up's trimming is under test.
    std::string bytes = write_tracking_data(t, JsonForm::Pretty);
    testing::write_bytes(paths().tracking, bytes);

    auto s = load_initial_state(paths(), clock);
    TrackingData loaded = s->tracking->get();
    EXPECT_EQ(loaded.days.size(), 400u);
    EXPECT_EQ(loaded.today, "2026-12-31");
    // The keys are zero-padded, so sorting them as text also sorts them by date; the five smallest
    // are the five oldest days.
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(loaded.days.count(keys[i]), 0u) << keys[i];
    for (std::size_t i = 5; i < keys.size(); ++i) EXPECT_EQ(loaded.days.count(keys[i]), 1u) << keys[i];
    // The trimming happens only in memory: the file on disk still holds all 405 days.
    EXPECT_EQ(testing::read_bytes(paths().tracking), bytes);
}

// A clock that once ran ahead, or a copied file, leaves days dated after
// today; at start they go before today does, and so do keys that are not
// dates, whatever day the file itself names. When more than half of the days
// lie far after today, the clock is the one that is wrong: they all stay.
TEST_F(StartupFiles, DaysAfterTodayAndKeysThatAreNotDatesGoBeforeTodayAtStart) {
    // today comes from the same clock and local-time conversion that start-up uses, so the stored
    // key matches.
    const std::string today = local_day_key(clock.unix_time_now());
    ASSERT_TRUE(is_day_key(today));
    using namespace std::chrono;
    // Formats a sys_days value as a zero-padded year-month-day key, the same shape as is_day_key
    // accepts.
    auto day_text = [](sys_days day) {
        const year_month_day ymd{day};
        char key[16];
        std::snprintf(key, sizeof key, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        return std::string(key);
    };
    struct Case {
        const char* label;
        std::size_t before_today;  // real days before today
        std::size_t after_today;   // from 2099-01-01 on
        bool behind;               // the days after today are the real ones
    };
    // With an even limit L, the first case stores L/2 past days, L/2+1 future days and today,
    // which is L+2 dated keys. So the key that is not a date and the two farthest future days go.
    // In the second case every stored day but today lies far ahead, so all L+1 dated keys stay.
    const Case cases[] = {
        {"as many days after today as up to it: they go first", kStartupDayLimit / 2,
         kStartupDayLimit / 2 + 1, false},
        {"only days far after today: the clock is behind", 0, kStartupDayLimit, true},
    };
    for (const Case& c : cases) {
        // The stored today is varied (the real day, a far-future day, and empty) to show it
        // affects neither which days stay nor its own value after loading.
        for (const std::string& stored_today : {today, std::string("2099-12-31"), std::string("")}) {
            SCOPED_TRACE(std::string(c.label) + ", stored today: " + stored_today);
            TrackingData t;
            t.today = stored_today;
            t.days[today].done["water"] = 7;
            t.days["not a day"].done["water"] = 1;
            std::vector<std::string> past, future;
            // Two days back in UTC lies before today in every zone.
            const sys_days earlier = floor<days>(clock.unix_time_now()) - days{2};
            for (std::size_t i = 0; i < c.before_today; ++i) past.push_back(day_text(earlier - days{i}));
            // The future days start in 2099, far after any clock this test runs on.
            sys_days ahead = year{2099} / January / 1;
            for (std::size_t i = 0; i < c.after_today; ++i) future.push_back(day_text(ahead + days{i}));
            for (const std::string& key : past) t.days[key].done["water"] = 1;
            for (const std::string& key : future) t.days[key].skipped["water"] = 1;
            fs::create_directories(paths().data_folder);
            const std::string bytes = write_tracking_data(t, JsonForm::Pretty);
            testing::write_bytes(paths().tracking, bytes);

            const TrackingData loaded = load_initial_state(paths(), clock)->tracking->get();
            // Only in the behind case may the result exceed the limit: L future days plus today.
            EXPECT_EQ(loaded.days.size(), c.behind ? kStartupDayLimit + 1 : kStartupDayLimit);
            ASSERT_EQ(loaded.days.count(today), 1u) << "today's counts are kept";
            EXPECT_EQ(loaded.days.at(today).done.at("water"), 7u);
            EXPECT_EQ(loaded.days.count("not a day"), 0u);
            EXPECT_EQ(loaded.days.count(future.back()), c.behind ? 1u : 0u) << "the farthest day after today";
            EXPECT_EQ(loaded.days.count(future.front()), 1u) << "the nearest one stays";
            for (const std::string& key : past) EXPECT_EQ(loaded.days.count(key), 1u) << key;
            EXPECT_EQ(loaded.today, stored_today);
            // Like the 400-day trim, this happens in memory only; the file keeps every day.
            EXPECT_EQ(testing::read_bytes(paths().tracking), bytes) << "start-up writes nothing";
        }
    }
}

// Editors on Windows and some elsewhere start a file with a byte-order mark.
TEST_F(StartupFiles, OneByteOrderMarkBeforeEitherFileIsSkipped) {
    // A single byte-order mark before either file is skipped. The files load as usual, with no
    // message, and nothing is set aside.
    fs::create_directories(paths().data_folder);
    const std::string bom = "\xEF\xBB\xBF";
    testing::write_bytes(paths().settings, bom + testing::read_bytes(std::string(WEMPO_FIXTURES_DIR) +
                                                                     "/settings_pretty.json"));
    testing::write_bytes(paths().tracking, bom + testing::read_bytes(std::string(WEMPO_FIXTURES_DIR) +
                                                                     "/tracking_pretty.json"));
    ::testing::internal::CaptureStderr();
    auto s = load_initial_state(paths(), clock);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s->popup_duration->get(), 8u);
    EXPECT_EQ(s->language->get(), "es");
    EXPECT_EQ(s->reminders->get().at("custom_thee").interval_secs, 5400u);
    EXPECT_EQ(s->tracking->get().days.at("2026-03-02").snoozed.at("ogen"), 2u);
    // load_settings, which reads the file outside start-up, must accept the same mark.
    EXPECT_TRUE(load_settings(paths().settings).has_value()) << "get_saved_settings reads it too";
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(paths().data_folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{"settings.json", "tracking.json"})) << "nothing is set aside";
}

// A data file kept elsewhere (a dotfiles folder) and linked in that cannot be
// used: the file it leads to is copied aside, the link stays, and the next
// save writes the defaults through it.
TEST_F(StartupFiles, ALinkedFileThatCannotBeUsedIsCopiedAsideAndStaysALink) {
    // Each case links one data file to an unusable file in another folder. The link may be
    // absolute or relative, and the target file has a chosen mode.
    struct Case {
        const char* name;
        bool settings;      // else tracking.json
        bool relative;      // the link's text
        mode_t mode;        // of the file it leads to
        std::string bytes;  // what that file holds
    };
    const Case cases[] = {
        {"settings.json, an absolute link", true, false, 0644, "{ not json"},
        {"settings.json, a relative link to a private file", true, true, 0600, "\xEF\xBB\xBF\xEF\xBB\xBF{}"},
        {"tracking.json, a relative link", false, true, 0640, R"({"today":1,"days":{}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        DataPaths p;
        p.data_folder = root.path() / "Wempo";
        p.settings = p.data_folder / "settings.json";
        p.tracking = p.data_folder / "tracking.json";
        const fs::path dotfiles = root.path() / "dotfiles";
        fs::create_directories(p.data_folder);
        fs::create_directories(dotfiles);
        const fs::path file = c.settings ? p.settings : p.tracking;
        const fs::path end = dotfiles / ("wempo-" + file.filename().string());
        testing::write_bytes(end, c.bytes);
        ASSERT_EQ(::chmod(end.c_str(), c.mode), 0);
        // A relative link is resolved from the data folder, so "../dotfiles/..." leads out of
        // Wempo into the sibling dotfiles folder.
        const fs::path link_text = c.relative ? fs::path("..") / "dotfiles" / end.filename() : end;
        fs::create_symlink(link_text, file);

        ::testing::internal::CaptureStderr();
        auto s = load_initial_state(p, clock);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The copy is named like a moved file and sits beside the link in the data folder.
        const fs::path copy = moved_name(file, 0);
        EXPECT_EQ(said,
                  file.filename().string() + " could not be used and was copied to " + copy.string() +
                      "; the link stays, and the next save writes through it; " +
                      (c.settings ? "starting from the default settings" : "starting with empty statistics") +
                      "\n");
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), link_text);
        EXPECT_EQ(testing::read_bytes(end), c.bytes) << "the file it leads to is left alone at start";
        // symlink_status does not follow links, so this checks that the copy is a regular file and
        // not another link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
        EXPECT_EQ(testing::read_bytes(copy), c.bytes);
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        // Only the permission bits are compared: the copy must have the same mode as the target,
        // for example 0600 stays 0600.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "the copy is as private as the file";

        // The next save writes through the link.
        if (c.settings) {
            expect_defaults(*s);
            save_settings(*s);
            EXPECT_TRUE(load_settings(end).has_value());
        } else {
            EXPECT_EQ(s->tracking->get(), TrackingData{});
            save_tracking(s->tracking, s->tracking_path);
            EXPECT_EQ(read_tracking_data(testing::read_bytes(end)), TrackingData{});
        }
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), link_text);
        ASSERT_EQ(::stat(end.c_str(), &st), 0);
        // The save rewrites the target's contents but keeps its mode.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "the save keeps the file's mode";
        // The copy set aside at start-up is not touched by the save.
        EXPECT_EQ(testing::read_bytes(copy), c.bytes);
    }
}

// Bad tracking files follow the same rules as bad settings files, but the fallback is empty
// statistics and the message says so.
TEST_F(StartupFiles, BadTrackingFilesGiveEmptyStatisticsAndAreMovedAsideUnchanged) {
    const std::pair<const char*, std::string> cases[] = {
        {"one bad count", R"({"today":"d","days":{"d":{"done":{"w":-1},"snoozed":{},"skipped":{}}}})"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"today\":\"d\",\"days\":{}}"},
        {"invalid UTF-8", "{\"today\":\"\xC3\",\"days\":{}}"},
        {"wrong type", R"({"today":1,"days":{}})"},
        {"truncated", R"({"today":"d","days":{"d":{"done":{)"},
        {"larger than the limit", R"({"today":"d","days":{}})" + std::string(kDataFileSizeLimit, '\n')},
    };
    fs::create_directories(paths().data_folder);
    // Every case is moved within the same second, so the names follow moved_name's numbering.
    std::size_t n = 0;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        testing::write_bytes(paths().tracking, bytes);
        ::testing::internal::CaptureStderr();
        auto s = load_initial_state(paths(), clock);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s->tracking->get(), TrackingData{});
        const fs::path moved = moved_name(paths().tracking, n++);
        EXPECT_FALSE(fs::exists(paths().tracking));
        EXPECT_TRUE(testing::read_bytes(moved) == bytes);
        EXPECT_EQ(said, "tracking.json could not be used and was moved to " + moved.string() +
                            "; starting with empty statistics\n");
    }
}

// This fixture has no SetUp, so the clock keeps ManualClock's own starting value. Only
// OnlyTheOlderFolderIsMovedAndItsFilesUsed uses it, to load a settings file.
class DataFolder : public ::testing::Test {
protected:
    testing::TempFolder tmp;
    ManualClock clock;
};

// When neither folder exists, resolve_data_folder only computes the paths and creates nothing.
TEST_F(DataFolder, NeitherFolderExists) {
    DataPaths p = resolve_data_folder(tmp.path());
    EXPECT_EQ(p.data_folder, tmp.path() / "Wempo");
    EXPECT_EQ(p.settings, tmp.path() / "Wempo" / "settings.json");
    EXPECT_EQ(p.tracking, tmp.path() / "Wempo" / "tracking.json");
    EXPECT_FALSE(fs::exists(p.data_folder));
    EXPECT_FALSE(fs::exists(tmp.path() / "Tivolo"));
}

// When only the Tivolo folder exists, it is renamed to Wempo, and its settings file is then found
// under the new paths.
TEST_F(DataFolder, OnlyTheOlderFolderIsMovedAndItsFilesUsed) {
    fs::create_directories(tmp.path() / "Tivolo");
    fs::copy_file(std::string(WEMPO_FIXTURES_DIR) + "/settings_pretty.json",
                  tmp.path() / "Tivolo" / "settings.json");
    DataPaths p = resolve_data_folder(tmp.path());
    EXPECT_FALSE(fs::exists(tmp.path() / "Tivolo"));
    EXPECT_TRUE(fs::exists(p.settings));
    EXPECT_EQ(load_initial_state(p, clock)->popup_duration->get(), 8u);
}

// When both folders exist, nothing is moved. The Wempo paths are used even though Wempo holds no
// settings, and Tivolo's file stays where it is.
TEST_F(DataFolder, BothFoldersExist) {
    fs::create_directories(tmp.path() / "Tivolo");
    fs::create_directories(tmp.path() / "Wempo");
    testing::write_bytes(tmp.path() / "Tivolo" / "settings.json", "{}");
    DataPaths p = resolve_data_folder(tmp.path());
    EXPECT_TRUE(fs::exists(tmp.path() / "Tivolo" / "settings.json"));
    EXPECT_FALSE(fs::exists(p.settings));
}

TEST_F(DataFolder, FailedMoveIsIgnored) {
    fs::create_directories(tmp.path() / "Tivolo");
    // A dangling link: its metadata cannot be read, and a folder cannot be renamed over it.
    fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "Wempo");
    // The failed rename is not reported: the Wempo paths are still returned, and Tivolo stays a
    // folder.
    DataPaths p = resolve_data_folder(tmp.path());
    EXPECT_EQ(p.data_folder, tmp.path() / "Wempo");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "Tivolo"));
}

// With no root folder given, the paths are relative to the working folder.
TEST_F(DataFolder, NoRoamingFolderUsesTheWorkingFolder) {
    DataPaths p = resolve_data_folder(std::nullopt);
    EXPECT_EQ(p.data_folder, fs::path(".") / "Wempo");
    EXPECT_EQ(p.settings, fs::path(".") / "Wempo" / "settings.json");
    EXPECT_EQ(p.tracking, fs::path(".") / "Wempo" / "tracking.json");
}

}  // namespace
}  // namespace wempo
