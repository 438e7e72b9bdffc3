// Changing the reminder table: each change reaches settings.json at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "command_harness.h"
#include "commands/args.h"
#include "core/data_files.h"

namespace wempo::testing {
namespace {

using nlohmann::json;

// Reads settings.json back through load_settings, so each check sees what reached disk, not what
// is in memory. A missing or unreadable file records a test failure but still returns an empty
// SavedData, so later checks fail on their values instead of throwing.
SavedData saved(CommandHarness& h) {
    std::optional<SavedData> d = load_settings(h.settings_file);
    EXPECT_TRUE(d.has_value()) << "settings.json was not written";
    return d.value_or(SavedData{});
}

// Linear search of the saved custom reminders by exact key. The pointer points into d, so it is
// only usable while d lives. That is why callers keep the SavedData in a named local, or only
// compare the result with nullptr inside one expression.
const SavedCustomReminder* find_custom(const SavedData& d, const std::string& key) {
    auto it = std::find_if(d.custom_reminders.begin(), d.custom_reminders.end(),
                           [&](const SavedCustomReminder& r) { return r.key == key; });
    return it == d.custom_reminders.end() ? nullptr : &*it;
}

// Puts key in the shared snooze map, ending five minutes past the harness's manual clock. It
// writes directly under the map's lock, with no command involved, so the tests can see which
// commands remove a snooze.
void snooze(CommandHarness& h, const std::string& key) {
    (*h.state->snoozed_until->lock())[key] = h.shell.manual_clock.deadline_in(std::chrono::minutes(5));
}

// Each flag value runs on a fresh harness, so both switching on and switching off are shown to
// clear the snooze. "ogen" is snoozed as well, to show that the other keys are left alone.
TEST(ToggleReminder, SetsTheFlagEndsTheSnoozeAndSaves) {
    for (bool enabled : {true, false}) {
        CommandHarness h;
        snooze(h, "water");
        snooze(h, "ogen");
        Outcome out = h.call("toggle_reminder", {{"name", "water"}, {"enabled", enabled}});
        EXPECT_EQ(out.value, json(nullptr));
        EXPECT_EQ(h.state->reminders->get().at("water").enabled, enabled);
        auto snoozed = h.state->snoozed_until->get();
        EXPECT_FALSE(snoozed.count("water")) << enabled;
        EXPECT_TRUE(snoozed.count("ogen")) << "only the toggled key loses its snooze";
        // The saved flag must already match after the one call, with no separate save command.
        EXPECT_EQ(saved(h).reminder_enabled.at("water"), enabled);
        // get_snoozed_reminders answers with a JSON string that holds an array, so the expected
        // value is the text of a one-key list, not an array.
        EXPECT_EQ(h.call("get_snoozed_reminders").value, json("[\"ogen\"]"));
    }
}

// Each command runs on its own harness with "nope" snoozed. The table must stay as it was, yet
// settings.json is still written, holding the existing keys only.
TEST(ReminderCommands, UnknownKeyChangesNothingButStillSaves) {
    const std::vector<std::pair<std::string, json>> calls = {
        {"toggle_reminder", {{"name", "nope"}, {"enabled", false}}},
        {"set_interval", {{"name", "nope"}, {"interval", 90u}}},
        {"remove_reminder", {{"name", "nope"}}},
    };
    for (const auto& [name, args] : calls) {
        CommandHarness h;
        snooze(h, "nope");
        ReminderTable before = h.state->reminders->get();
        EXPECT_EQ(h.call(name, args).value, json(nullptr)) << name;
        EXPECT_EQ(h.state->reminders->get(), before) << name;
        SavedData d = saved(h);
        // The saved enabled map has one entry per table key, so a size equal to the untouched
        // table shows nothing was added for the unknown key.
        EXPECT_EQ(d.reminder_enabled.size(), before.size()) << name;
        EXPECT_FALSE(d.reminder_enabled.count("nope")) << name;
        // Only toggling drops a snooze, known key or not.
        EXPECT_EQ(h.state->snoozed_until->get().count("nope"), name == "toggle_reminder" ? 0u : 1u) << name;
    }
}

// The values run from zero to the largest 64-bit unsigned value. Each is stored and saved
// unchanged, so neither set_interval nor the file round trip clamps it.
TEST(SetInterval, StoresAnyValueWithoutBounds) {
    for (std::uint64_t interval : {0ull, 15ull, 7200ull, 18446744073709551615ull}) {
        CommandHarness h;
        h.call("set_interval", {{"name", "water"}, {"interval", interval}});
        EXPECT_EQ(h.state->reminders->get().at("water").interval_secs, interval);
        EXPECT_EQ(saved(h).reminder_intervals.at("water"), interval);
    }
}

// One harness serves every case, so the second "custom_tea" call meets the entry the first one
// made and must replace it.
TEST(AddCustomReminder, InsertsOrReplacesWholeAndSwitchesOn) {
    CommandHarness h;
    // Built-in entries carry messages, so the empty messages checked below mark an entry as
    // custom.
    ASSERT_FALSE(h.state->reminders->get().at("water").messages.empty());
    h.call("toggle_reminder", {{"name", "water"}, {"enabled", false}});
    struct Case {
        std::string key, title, subtitle;
        std::uint64_t interval;
    };
    const Case cases[] = {
        {"custom_tea", "Tea", "A cup", 600},
        {"custom_tea", "Tea again", "Second", 900},  // the second call wins
        {"custom__", "Underscore", "", 300},         // the slug may itself start with "_"
    };
    for (const Case& c : cases) {
        h.call("add_custom_reminder",
               {{"name", c.key}, {"title", c.title}, {"subtitle", c.subtitle}, {"interval", c.interval}});
        // A copy taken from the table, so the checks below are not affected by later commands.
        Reminder r = h.state->reminders->get().at(c.key);
        EXPECT_TRUE(r.messages.empty()) << c.key;
        EXPECT_EQ(r.custom_title, c.title);
        EXPECT_EQ(r.custom_subtitle, c.subtitle);
        EXPECT_EQ(r.interval_secs, c.interval);
        // Every add switches the entry on, even one that replaces an existing entry.
        EXPECT_TRUE(r.enabled) << c.key;
        const SavedData on_disk = saved(h);
        const SavedCustomReminder* stored = find_custom(on_disk, c.key);
        ASSERT_NE(stored, nullptr) << c.key;
        EXPECT_EQ(stored->title, c.title);
        EXPECT_EQ(stored->interval, c.interval);
    }
    // After two adds of "custom_tea", the saved list holds that key exactly once, so a second add
    // replaces the entry rather than appending one.
    SavedData d = saved(h);
    EXPECT_EQ(std::count_if(d.custom_reminders.begin(), d.custom_reminders.end(),
                            [](const SavedCustomReminder& r) { return r.key == "custom_tea"; }),
              1);
}

TEST(UpdateCustomReminder, ChangesTextsAndIntervalOnly) {
    CommandHarness h;
    h.call("add_custom_reminder",
           {{"name", "custom_a"}, {"title", "A"}, {"subtitle", "a"}, {"interval", 60u}});
    // The entry is switched off before the update, to check that the update leaves the enabled
    // flag alone in memory and on disk.
    h.call("toggle_reminder", {{"name", "custom_a"}, {"enabled", false}});
    h.call("update_custom_reminder",
           {{"name", "custom_a"}, {"title", "B"}, {"subtitle", "b"}, {"interval", 120u}});
    Reminder r = h.state->reminders->get().at("custom_a");
    EXPECT_EQ(r.custom_title, "B");
    EXPECT_EQ(r.custom_subtitle, "b");
    EXPECT_EQ(r.interval_secs, 120u);
    EXPECT_FALSE(r.enabled) << "a switched-off reminder stays off";
    const SavedData on_disk = saved(h);
    const SavedCustomReminder* stored = find_custom(on_disk, "custom_a");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->title, "B");
    EXPECT_FALSE(stored->enabled);
}

// Refusals leave the table and settings.json as they were.
struct Refusal {
    // The constructor adds "custom_a", which saves the file. It then snapshots the raw text of
    // settings.json and the reminder table, and expect_refused compares against both snapshots.
    CommandHarness h;
    Refusal() {
        h.call("add_custom_reminder",
               {{"name", "custom_a"}, {"title", "A"}, {"subtitle", "a"}, {"interval", 60u}});
        on_disk = read_file(h.settings_file).value_or("");
        before = h.state->reminders->get();
    }
    // Requires an error, requires that it contain naming (such as "`name`"), and requires that the
    // table and the file text are unchanged. The ASSERT returns from this helper only, so the
    // caller carries on after a missing error.
    void expect_refused(const Outcome& out, const std::string& naming, const std::string& label) {
        ASSERT_TRUE(out.error.has_value()) << label;
        EXPECT_NE(out.error->find(naming), std::string::npos) << label << ": " << *out.error;
        EXPECT_EQ(h.state->reminders->get(), before) << label;
        EXPECT_EQ(read_file(h.settings_file), on_disk) << label;
    }
    std::string on_disk;
    ReminderTable before;
};

// Arguments for add or update, with a fixed interval of 90 and short default texts.
json custom_args(const std::string& name, const std::string& title = "T", const std::string& subtitle = "S") {
    return {{"name", name}, {"title", title}, {"subtitle", subtitle}, {"interval", 90u}};
}

TEST(CustomReminderCommands, TakeOnlyKeysThePageDraws) {
    // The page draws "custom_" and at least one character more, and nothing else.
    const char* refused[] = {"",          "custom_",  "custom",    "water",     "ogen",
                             "__proto__", "Custom_x", " custom_x", "xcustom_x", "constructor"};
    for (const char* command : {"add_custom_reminder", "update_custom_reminder"}) {
        for (const char* key : refused) {
            // A fresh Refusal per key and command, so one refusal cannot hide another's side
            // effects.
            Refusal r;
            std::string label = std::string(command) + " '" + key + "'";
            Outcome out = r.h.call(command, custom_args(key));
            r.expect_refused(out, "`name`", label);
            // Only checked when an error came back. Without one, expect_refused has already
            // failed.
            if (out.error) {
                EXPECT_NE(out.error->find("\"custom_\" followed by at least one character"),
                          std::string::npos)
                    << *out.error;
            }
        }
    }
    // The accepted slugs may begin with "_", repeat "custom_", spell "__proto__" or hold non-ASCII
    // text. Each one is added and then updated, and the update's title "U" must reach both the
    // table and the saved list.
    for (const char* key :
         {"custom_x", "custom__", "custom_\u00e9t\u00e9", "custom_custom_", "custom___proto__"}) {
        CommandHarness h;
        EXPECT_EQ(h.call("add_custom_reminder", custom_args(key)).value, json(nullptr)) << key;
        EXPECT_EQ(h.call("update_custom_reminder", custom_args(key, "U")).value, json(nullptr)) << key;
        EXPECT_EQ(h.state->reminders->get().at(key).custom_title, "U") << key;
        EXPECT_NE(find_custom(saved(h), key), nullptr) << key;
    }
}

TEST(UpdateCustomReminder, AKeyNotInTheTableIsRefusedAndNothingIsWritten) {
    // Matching is exact, so a different slug, different case or a trailing space all count as
    // absent. The error quotes the key in backticks.
    for (const char* key : {"custom_b", "custom_A", "custom_a "}) {
        Refusal r;
        Outcome out = r.h.call("update_custom_reminder", custom_args(key));
        r.expect_refused(out, std::string("`") + key + "`", key);
        EXPECT_FALSE(r.h.state->reminders->get().count(key)) << "nothing is created";
    }
    // Once removed, the key is gone for updates too.
    Refusal r;
    r.h.call("remove_reminder", {{"name", "custom_a"}});
    // The snapshots are taken again after the removal, so the refusal is measured against the
    // state without "custom_a".
    r.on_disk = read_file(r.h.settings_file).value_or("");
    r.before = r.h.state->reminders->get();
    r.expect_refused(r.h.call("update_custom_reminder", custom_args("custom_a")), "`custom_a`", "removed");
}

TEST(CustomReminderCommands, TextsAreBoundedInBytes) {
    const std::string at_limit(kTextArgLimit, 'x');
    const std::string over_limit(kTextArgLimit + 1, 'x');
    // Two bytes a character: half the limit in characters fills it.
    std::string wide_at_limit, wide_over_limit;
    // wide_at_limit holds kTextArgLimit / 2 two-byte characters. One more character, in
    // wide_over_limit, goes past the limit in bytes while staying far under it in characters.
    for (std::size_t i = 0; i < kTextArgLimit / 2; ++i) wide_at_limit += "\u00e9";
    wide_over_limit = wide_at_limit + "\u00e9";
    struct Case {
        const char* label;
        std::string name, title, subtitle;
        const char* refused_key;  // nullptr when accepted
    };
    // "custom_" is seven bytes. kTextArgLimit - 7 'k's therefore make a key of exactly
    // kTextArgLimit bytes, and kTextArgLimit - 6 make it one byte over.
    const Case cases[] = {
        {"title at the limit", "custom_a", at_limit, "S", nullptr},
        {"subtitle at the limit", "custom_a", "T", at_limit, nullptr},
        {"wide title at the limit", "custom_a", wide_at_limit, "S", nullptr},
        {"key at the limit", "custom_" + std::string(kTextArgLimit - 7, 'k'), "T", "S", nullptr},
        {"title over", "custom_a", over_limit, "S", "`title`"},
        {"subtitle over", "custom_a", "T", over_limit, "`subtitle`"},
        {"wide title over", "custom_a", wide_over_limit, "S", "`title`"},
        {"key over", "custom_" + std::string(kTextArgLimit - 6, 'k'), "T", "S", "`name`"},
    };
    for (const char* command : {"add_custom_reminder", "update_custom_reminder"}) {
        for (const Case& c : cases) {
            std::string label = std::string(command) + ": " + c.label;
            Refusal r;
            // Refusal only holds "custom_a". For the long keys, an entry is put into the table
            // directly under its lock and the snapshot is retaken. An update then reaches the
            // length check instead of being refused as an unknown key.
            if (std::string(command) == "update_custom_reminder" && c.name != "custom_a") {
                // An update needs the key in the table first.
                Reminder entry;
                entry.custom_title = "K";
                entry.custom_subtitle = "k";
                r.h.state->reminders->lock()->emplace(c.name, entry);
                r.before = r.h.state->reminders->get();
            }
            Outcome out = r.h.call(command, custom_args(c.name, c.title, c.subtitle));
            if (c.refused_key) {
                r.expect_refused(out, c.refused_key, label);
                if (out.error) {
                    EXPECT_NE(out.error->find("at most " + std::to_string(kTextArgLimit)), std::string::npos)
                        << *out.error;
                    // The short bound shows that the error names the limit without echoing the
                    // over-long text.
                    EXPECT_LT(out.error->size(), 300u) << "the reply does not repeat the text";
                }
            } else {
                EXPECT_EQ(out.value, json(nullptr)) << label << ": " << out.error.value_or("");
                Reminder entry = r.h.state->reminders->get().at(c.name);
                EXPECT_EQ(entry.custom_title, c.title) << label;
                EXPECT_EQ(entry.custom_subtitle, c.subtitle) << label;
            }
        }
    }
}

// Removal works on custom and built-in keys alike. Neither removal clears the snooze set just
// before it, so both keys are still listed at the end.
TEST(RemoveReminder, RemovesAnyKindAndLeavesItsSnooze) {
    CommandHarness h;
    h.call("add_custom_reminder",
           {{"name", "custom_a"}, {"title", "A"}, {"subtitle", "a"}, {"interval", 60u}});
    for (const char* key : {"custom_a", "water"}) {
        snooze(h, key);
        h.call("remove_reminder", {{"name", key}});
        EXPECT_FALSE(h.state->reminders->get().count(key)) << key;
        SavedData d = saved(h);
        EXPECT_FALSE(d.reminder_enabled.count(key)) << key;
        EXPECT_EQ(find_custom(d, key), nullptr) << key;
        EXPECT_TRUE(h.state->snoozed_until->get().count(key)) << key;
    }
    // The reply is a JSON array carried inside a string, so it is parsed a second time.
    json listed = json::parse(h.call("get_snoozed_reminders").value->get<std::string>());
    EXPECT_EQ(listed.size(), 2u);
}

}  // namespace
}  // namespace wempo::testing
