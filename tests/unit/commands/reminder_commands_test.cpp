// Changing the reminder table: each change reaches settings.json at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "command_harness.h"
#include "core/data_files.h"

namespace wempo::testing {
namespace {

using nlohmann::json;

SavedData saved(CommandHarness& h) {
    std::optional<SavedData> d = load_settings(h.settings_file);
    EXPECT_TRUE(d.has_value()) << "settings.json was not written";
    return d.value_or(SavedData{});
}

const SavedCustomReminder* find_custom(const SavedData& d, const std::string& key) {
    auto it = std::find_if(d.custom_reminders.begin(), d.custom_reminders.end(),
                           [&](const SavedCustomReminder& r) { return r.key == key; });
    return it == d.custom_reminders.end() ? nullptr : &*it;
}

void snooze(CommandHarness& h, const std::string& key) {
    (*h.state->snoozed_until->lock())[key] = h.shell.manual_clock.monotonic_now() + std::chrono::minutes(5);
}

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
        EXPECT_EQ(saved(h).reminder_enabled.at("water"), enabled);
        EXPECT_EQ(h.call("get_snoozed_reminders").value, json("[\"ogen\"]"));
    }
}

TEST(ReminderCommands, UnknownKeyChangesNothingButStillSaves) {
    const std::vector<std::pair<std::string, json>> calls = {
        {"toggle_reminder", {{"name", "nope"}, {"enabled", false}}},
        {"set_interval", {{"name", "nope"}, {"interval", 90u}}},
        {"update_custom_reminder", {{"name", "nope"}, {"title", "T"}, {"subtitle", "S"}, {"interval", 90u}}},
        {"remove_reminder", {{"name", "nope"}}},
    };
    for (const auto& [name, args] : calls) {
        CommandHarness h;
        snooze(h, "nope");
        ReminderTable before = h.state->reminders->get();
        EXPECT_EQ(h.call(name, args).value, json(nullptr)) << name;
        EXPECT_EQ(h.state->reminders->get(), before) << name;
        SavedData d = saved(h);
        EXPECT_EQ(d.reminder_enabled.size(), before.size()) << name;
        EXPECT_FALSE(d.reminder_enabled.count("nope")) << name;
        // Only toggling drops a snooze, known key or not.
        EXPECT_EQ(h.state->snoozed_until->get().count("nope"), name == "toggle_reminder" ? 0u : 1u) << name;
    }
}

TEST(SetInterval, StoresAnyValueWithoutBounds) {
    for (std::uint64_t interval : {0ull, 15ull, 7200ull, 18446744073709551615ull}) {
        CommandHarness h;
        h.call("set_interval", {{"name", "water"}, {"interval", interval}});
        EXPECT_EQ(h.state->reminders->get().at("water").interval_secs, interval);
        EXPECT_EQ(saved(h).reminder_intervals.at("water"), interval);
    }
}

TEST(AddCustomReminder, InsertsOrReplacesWholeAndSwitchesOn) {
    CommandHarness h;
    ASSERT_FALSE(h.state->reminders->get().at("water").messages.empty());
    h.call("toggle_reminder", {{"name", "water"}, {"enabled", false}});
    struct Case {
        std::string key, title, subtitle;
        std::uint64_t interval;
    };
    const Case cases[] = {
        {"custom_tea", "Tea", "A cup", 600},
        {"custom_tea", "Tea again", "Second", 900},  // the second call wins
        {"water", "My water", "Mine", 300},          // a built-in key becomes custom
    };
    for (const Case& c : cases) {
        h.call("add_custom_reminder",
               {{"name", c.key}, {"title", c.title}, {"subtitle", c.subtitle}, {"interval", c.interval}});
        Reminder r = h.state->reminders->get().at(c.key);
        EXPECT_TRUE(r.messages.empty()) << c.key;
        EXPECT_EQ(r.custom_title, c.title);
        EXPECT_EQ(r.custom_subtitle, c.subtitle);
        EXPECT_EQ(r.interval_secs, c.interval);
        EXPECT_TRUE(r.enabled) << c.key;
        const SavedData on_disk = saved(h);
        const SavedCustomReminder* stored = find_custom(on_disk, c.key);
        ASSERT_NE(stored, nullptr) << c.key;
        EXPECT_EQ(stored->title, c.title);
        EXPECT_EQ(stored->interval, c.interval);
    }
    SavedData d = saved(h);
    EXPECT_EQ(std::count_if(d.custom_reminders.begin(), d.custom_reminders.end(),
                            [](const SavedCustomReminder& r) { return r.key == "custom_tea"; }),
              1);
}

TEST(UpdateCustomReminder, ChangesTextsAndIntervalOnly) {
    CommandHarness h;
    h.call("add_custom_reminder",
           {{"name", "custom_a"}, {"title", "A"}, {"subtitle", "a"}, {"interval", 60u}});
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

    // A built-in key keeps its variants and gains custom texts.
    std::vector<MessageVariant> variants = h.state->reminders->get().at("ogen").messages;
    h.call("update_custom_reminder",
           {{"name", "ogen"}, {"title", "Eyes"}, {"subtitle", "Look"}, {"interval", 30u}});
    Reminder ogen = h.state->reminders->get().at("ogen");
    EXPECT_EQ(ogen.messages, variants);
    EXPECT_EQ(ogen.custom_title, "Eyes");
    const SavedData later = saved(h);
    EXPECT_NE(find_custom(later, "ogen"), nullptr);
}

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
    json listed = json::parse(h.call("get_snoozed_reminders").value->get<std::string>());
    EXPECT_EQ(listed.size(), 2u);
}

}  // namespace
}  // namespace wempo::testing
