// The settings setters, the sign-in registration and the stored settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "command_harness.h"
#include "core/catalogue.h"
#include "core/data_files.h"
#include "core/settings_format.h"
#include "core/startup.h"
#include "device_node.h"
#include "engine/tray.h"
#include "engine/tray_handles.h"
#include "fifo_watchdog.h"

namespace wempo::testing {
namespace {

using nlohmann::json;

// One setter call: its command, its arguments as raw JSON text, the value expected after the
// setter's rules, and two readers. The readers pull the same setting from live state and from the
// saved file, so both can be compared with expected.
struct SetterCase {
    std::string command;
    std::string args;  // JSON text, as a page sends it
    json expected;
    std::function<json(TivoloState&)> in_state;
    std::function<json(const SavedData&)> in_file;
};

// The cases cover volume clamped into 0 to 1, Dutch position names mapped to their English forms,
// unknown or wrongly cased sizes falling back to "medium", and any language other than exact "en"
// or "es" falling back to "nl".
std::vector<SetterCase> setter_cases() {
    auto duration = [](TivoloState& s) { return json(s.popup_duration->get()); };
    auto position = [](TivoloState& s) { return json(s.popup_position->get()); };
    auto size = [](TivoloState& s) { return json(s.popup_size->get()); };
    auto volume = [](TivoloState& s) { return json(s.sound_volume->get()); };
    auto snooze = [](TivoloState& s) { return json(s.snooze_duration->get()); };
    auto idle = [](TivoloState& s) { return json(s.idle_minutes->get()); };
    auto lang = [](TivoloState& s) { return json(s.language->get()); };
    auto sound = [](TivoloState& s) { return json(s.sound_enabled->load()); };
    auto dark = [](TivoloState& s) { return json(s.dark_mode->load()); };
    auto idle_pause = [](TivoloState& s) { return json(s.idle_pause->load()); };
    auto full = [](TivoloState& s) { return json(s.fullscreen_pause->load()); };
    auto f_duration = [](const SavedData& d) { return json(d.popup_duration); };
    auto f_position = [](const SavedData& d) { return json(d.popup_position); };
    auto f_size = [](const SavedData& d) { return json(d.popup_size); };
    // sound_volume is optional in SavedData. Absent, it reads as null, which never equals an
    // expected number.
    auto f_volume = [](const SavedData& d) { return d.sound_volume ? json(*d.sound_volume) : json(nullptr); };
    auto f_snooze = [](const SavedData& d) { return json(d.snooze_duration); };
    auto f_idle = [](const SavedData& d) { return json(d.idle_minutes); };
    auto f_lang = [](const SavedData& d) { return json(d.language); };
    auto f_sound = [](const SavedData& d) { return json(d.sound_enabled); };
    auto f_dark = [](const SavedData& d) { return json(d.dark_mode); };
    auto f_idle_pause = [](const SavedData& d) { return json(d.idle_pause); };
    auto f_full = [](const SavedData& d) { return json(d.fullscreen_pause); };
    return {
        {"set_popup_duration", R"({"secs":0})", 0, duration, f_duration},
        {"set_popup_duration", R"({"secs":12})", 12, duration, f_duration},
        {"set_popup_position", R"({"position":"Linksonder"})", "bottom-left", position, f_position},
        {"set_popup_position", R"({"position":"Rechtsboven"})", "top-right", position, f_position},
        {"set_popup_position", R"({"position":"top-left"})", "top-left", position, f_position},
        {"set_popup_position", R"({"position":"middle"})", "middle", position, f_position},
        {"set_popup_size", R"({"size":"small"})", "small", size, f_size},
        {"set_popup_size", R"({"size":"large"})", "large", size, f_size},
        {"set_popup_size", R"({"size":"Large"})", "medium", size, f_size},
        {"set_popup_size", R"({"size":""})", "medium", size, f_size},
        {"set_sound_volume", R"({"volume":1.5})", 1.0, volume, f_volume},
        {"set_sound_volume", R"({"volume":-0.2})", 0.0, volume, f_volume},
        {"set_sound_volume", R"({"volume":0})", 0.0, volume, f_volume},
        {"set_sound_volume", R"({"volume":0.3})", 0.3, volume, f_volume},
        {"set_sound_volume", R"({"volume":1})", 1.0, volume, f_volume},
        {"set_snooze_duration", R"({"minutes":0})", 0, snooze, f_snooze},
        {"set_snooze_duration", R"({"minutes":15})", 15, snooze, f_snooze},
        {"set_idle_minutes", R"({"minutes":0})", 0, idle, f_idle},
        {"set_idle_minutes", R"({"minutes":10})", 10, idle, f_idle},
        {"set_language", R"({"lang":"en"})", "en", lang, f_lang},
        {"set_language", R"({"lang":"es"})", "es", lang, f_lang},
        {"set_language", R"({"lang":"EN"})", "nl", lang, f_lang},
        {"set_language", R"({"lang":"de"})", "nl", lang, f_lang},
        {"set_language", R"({"lang":" en"})", "nl", lang, f_lang},
        {"set_language", R"({"lang":""})", "nl", lang, f_lang},
        {"set_sound", R"({"enabled":true})", true, sound, f_sound},
        {"set_dark_mode", R"({"enabled":true})", true, dark, f_dark},
        {"set_idle_pause", R"({"enabled":true})", true, idle_pause, f_idle_pause},
        {"set_fullscreen_pause", R"({"enabled":true})", true, full, f_full},
    };
}

// Each case runs on a fresh harness, so one case's saved file cannot satisfy the next case.
TEST(SettingSetters, StoreTheRuledValueAndSaveIt) {
    for (const SetterCase& c : setter_cases()) {
        CommandHarness h;
        std::string label = c.command + " " + c.args;
        Outcome out = h.call(c.command, json::parse(c.args));
        EXPECT_EQ(out.value, json(nullptr)) << label;
        EXPECT_EQ(c.in_state(*h.state), c.expected) << label;
        std::optional<SavedData> d = load_settings(h.settings_file);
        ASSERT_TRUE(d.has_value()) << label;
        EXPECT_EQ(c.in_file(*d), c.expected) << label;
    }
}

// The volume the page or a command sets is the volume the next start plays at,
// silence included.
TEST(SetSoundVolume, TheNextStartKeepsTheVolumeSetSilenceIncluded) {
    for (double volume : {0.0, 0.25, 1.0}) {
        CommandHarness h;
        h.call("set_sound_volume", {{"volume", volume}});
        // initial_settings works out the next start's settings from the saved file and the
        // built-in catalogue. The volume must come through unchanged, 0.0 included.
        InitialSettings next = initial_settings(load_settings(h.settings_file), builtin_catalogue());
        EXPECT_EQ(next.sound_volume, volume);
    }
}

TEST(SettingSetters, FlagsSwitchBackOff) {
    for (const char* command : {"set_sound", "set_dark_mode", "set_idle_pause", "set_fullscreen_pause"}) {
        CommandHarness h;
        h.call(command, {{"enabled", true}});
        h.call(command, {{"enabled", false}});
        std::optional<SavedData> d = load_settings(h.settings_file);
        ASSERT_TRUE(d.has_value());
        // Only one flag was touched, so the OR also checks that the other three stayed off in the
        // file.
        EXPECT_FALSE(d->sound_enabled || d->dark_mode || d->idle_pause || d->fullscreen_pause) << command;
    }
}

TEST(SetLanguage, RetitlesTheTrayInTheStoredLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"}, {"es", "es"}, {"EN", "nl"}, {"fr", "nl"}};
    for (const auto& [sent, shown] : cases) {
        CommandHarness h;
        install_tray(h);
        h.call("set_language", {{"lang", sent}});
        auto entries = h.shell.entries_snapshot();
        EntryHandle quit = tray_handles().get()->quit;
        EXPECT_EQ(entries.at(quit).text, tray_text(shown, "quit")) << sent;
        // Clears the registered tray handles so that the next harness's install_tray registers its
        // own.
        reset_tray_handles();
    }
}

TEST(SetAutostart, SwitchesTheFacilityAndReportsItsFailure) {
    CommandHarness h;
    EXPECT_EQ(h.call("set_autostart", {{"enabled", true}}).value, json(nullptr));
    EXPECT_EQ(h.call("get_autostart").value, json(true));
    EXPECT_EQ(h.call("set_autostart", {{"enabled", false}}).value, json(nullptr));
    EXPECT_EQ(h.call("get_autostart").value, json(false));

    // The shell's autostart error text is returned unchanged, as the only answer of the call.
    h.shell.autostart_error = "cannot write the entry: Permission denied";
    Outcome out = h.call("set_autostart", {{"enabled", true}});
    EXPECT_EQ(out.answers, 1u);
    EXPECT_EQ(out.error, "cannot write the entry: Permission denied");
    // The failed call left autostart as the earlier disable set it.
    EXPECT_EQ(h.call("get_autostart").value, json(false)) << "answers as before the failed call";
}

TEST(GetAutostart, AnswersFalseWhenTheQueryFails) {
    CommandHarness h;
    // A query with no result answers false.
    h.shell.autostart_enabled = std::nullopt;
    EXPECT_EQ(h.call("get_autostart").value, json(false));

    // A query that throws is answered too, never rejected.
    h.shell.autostart_enabled = true;
    // A query that throws still gets exactly one answer, false, and no error.
    h.shell.autostart_query_throws = true;
    Outcome out = h.call("get_autostart");
    EXPECT_EQ(out.answers, 1u);
    EXPECT_FALSE(out.error.has_value()) << *out.error;
    EXPECT_EQ(out.value, json(false));
}

TEST(GetSavedSettings, EmptyWithoutAValidFileElseTheFileAsCompactJson) {
    CommandHarness h;
    EXPECT_EQ(h.call("get_saved_settings").value, json(""));
    // No file gives "". So does an empty file, non-JSON text, a cut-off array, or an object
    // holding only popup_duration.
    for (const char* broken : {"", "not json", "{\"popup_duration\":5}", "[1,2"}) {
        write_file(h.settings_file, broken);
        EXPECT_EQ(h.call("get_saved_settings").value, json("")) << broken;
    }
    // "xx" is not a known language, so the file holds "nl".
    h.call("set_language", {{"lang", "xx"}});
    h.call("set_popup_duration", {{"secs", 9u}});
    std::string text = h.call("get_saved_settings").value->get<std::string>();
    std::optional<SavedData> on_disk = load_settings(h.settings_file);
    ASSERT_TRUE(on_disk.has_value());
    // The reply equals write_saved_data's compact form of what is on disk. It has no whitespace,
    // and its keys come in file order, starting with reminder_enabled.
    EXPECT_EQ(text, write_saved_data(*on_disk, JsonForm::Compact));
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
    json parsed = json::parse(text);
    EXPECT_EQ(parsed["language"], "nl");
    EXPECT_EQ(parsed["popup_duration"], 9);
    EXPECT_EQ(text.rfind("{\"reminder_enabled\":", 0), 0u) << "keys in file order";

    // It describes the file, not memory.
    h.state->popup_duration->set(77);
    EXPECT_EQ(json::parse(h.call("get_saved_settings").value->get<std::string>())["popup_duration"], 9);
}

TEST(GetSavedSettings, AFifoOrADeviceInPlaceOfTheFileRepliesEmptyWithoutWaiting) {
    CommandHarness h;
    std::filesystem::create_directories(h.folder);
    // A FIFO sits where the file should be. Opening it for reading could block until a writer
    // comes, so the watchdog reports, through finish(), whether the command waited.
    ASSERT_EQ(mkfifo(h.settings_file.c_str(), 0600), 0);
    {
        FifoWatchdog watchdog({h.settings_file});
        Outcome out = h.call("get_saved_settings");
        EXPECT_FALSE(watchdog.finish()) << "the command waited for a writer";
        EXPECT_EQ(out.value, json(""));
    }
    std::filesystem::remove(h.settings_file);
    // Endless bytes, from a node of the test's own with the zero device's numbers.
    const std::filesystem::path zero = h.folder / "zero";
    WEMPO_MAKE_DEVICE_NODE(zero, S_IFCHR, makedev(1, 5));
    // The settings path is a symlink to a character device that never ends its bytes. The reply
    // must still come back "".
    std::filesystem::create_symlink(zero, h.settings_file);
    EXPECT_EQ(h.call("get_saved_settings").value, json(""));
}

// A file holding only the leading keys, as an object or as a positional array, comes back in full.
// Every later key is filled with its empty value, in file order.
TEST(GetSavedSettings, AbsentOptionalKeysComeBackWithTheirEmptyValues) {
    const std::string expected =
        R"({"reminder_enabled":{},"reminder_intervals":{},"custom_reminders":[],"popup_duration":5,)"
        R"("popup_position":"top-right","popup_size":"","dark_mode":false,"sound_enabled":false,)"
        R"("snooze_duration":0,"idle_pause":false,"idle_minutes":0,"fullscreen_pause":false,"language":"",)"
        R"("sound_volume":0.0,"schedule_enabled":false,"schedule_start":"","schedule_end":"","schedule_days":[]})";
    for (const char* file :
         {R"({"reminder_enabled":{},"reminder_intervals":{},"custom_reminders":[],"popup_duration":5,)"
          R"("popup_position":"top-right"})",
          R"([{},{},[],5,"top-right"])"}) {
        CommandHarness h;
        write_file(h.settings_file, file);
        EXPECT_EQ(h.call("get_saved_settings").value, json(expected)) << file;
    }
}

}  // namespace
}  // namespace wempo::testing
