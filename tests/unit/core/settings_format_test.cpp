/*
 * Checks the settings file reader and writer against a fixture and against many accepted and
 * rejected documents. A full sample record is written in pretty and compact form and read back
 * equal, and the reader's error text is compared exactly where a case names it. Values 200000
 * levels deep under unknown keys must be skipped yet still checked whole, and a final test checks
 * that every prefix of a valid file is refused.
 */
#include "core/settings_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "temp_folder.h"

namespace wempo {
namespace {

// The five required fields, then whatever a case adds.
std::string with_required(const std::string& extra) {
    // The five required fields in object form; extra must start with a comma, or be empty, and
    // goes before the closing brace. Both "reminder_enabled":{} and "custom_reminders":[] are 21
    // characters long, which the replace calls below rely on.
    return R"({"reminder_enabled":{},"reminder_intervals":{},"custom_reminders":[],"popup_duration":5,)"
           R"("popup_position":"top-right")" +
           extra + "}";
}

// Fills every field with non-default values so both forms exercise each one; the custom reminder's
// title and subtitle hold quotes, backslashes, bytes outside ASCII, DEL and control characters to
// exercise escaping.
SavedData sample_record() {
    SavedData d;
    d.reminder_enabled = {{"custom_thee", true}, {"ogen", false}, {"water", true}};
    d.reminder_intervals = {{"custom_thee", 5400}, {"ogen", 1200}, {"water", 1800}};
    d.custom_reminders = {{"custom_thee", "Thee \"groen\" \\ \xC2\xBFT\xC3\xA9? a/b\x7f",
                           "tab\there\nnew\r\b\f\x01\x1f", 5400, true}};
    d.popup_duration = 8;
    d.popup_position = "bottom-left";
    d.popup_size = "large";
    d.dark_mode = true;
    d.sound_enabled = true;
    d.snooze_duration = 10;
    d.idle_pause = true;
    d.idle_minutes = 15;
    d.fullscreen_pause = false;
    d.language = "es";
    d.sound_volume = 0.35;
    d.schedule_enabled = true;
    d.schedule_start = "08:30";
    d.schedule_end = "17:45";
    d.schedule_days = {true, true, true, true, true, false, false};
    return d;
}

// The fixture path comes from the WEMPO_FIXTURES_DIR macro; an empty read is asserted first, so a
// missing file fails here rather than as a text mismatch.
TEST(SettingsFormat, PrettyFormMatchesTheFixtureByteForByte) {
    std::string fixture = testing::read_bytes(std::string(WEMPO_FIXTURES_DIR) + "/settings_pretty.json");
    ASSERT_FALSE(fixture.empty());
    // Byte equality pins indentation, key order, number format and escapes all at once.
    EXPECT_EQ(write_saved_data(sample_record(), JsonForm::Pretty), fixture);
    auto back = read_saved_data(fixture);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample_record());
}

TEST(SettingsFormat, CompactFormHasNoWhitespaceOutsideStringsAndDiffersOnlyInWhitespace) {
    SavedData d = sample_record();
    std::string compact = write_saved_data(d, JsonForm::Compact);
    std::string pretty = write_saved_data(d, JsonForm::Pretty);
    // Strip whitespace outside strings from the pretty form.
    std::string stripped;
    bool in_string = false;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        char c = pretty[i];
        if (in_string) {
            stripped += c;
            // A backslash copies the next character too, so an escaped quote does not end the
            // string.
            if (c == '\\')
                stripped += pretty[++i];
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
            stripped += c;
        } else if (c != ' ' && c != '\n') {
            stripped += c;
        }
    }
    EXPECT_EQ(compact, stripped);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_EQ(compact.find('\t'), std::string::npos);
    // rfind at position 0 is a starts-with test: the compact text opens with the first map entry
    // and no space after the colon.
    EXPECT_EQ(compact.rfind("{\"reminder_enabled\":{\"custom_thee\":true,", 0), 0u);
    EXPECT_EQ(read_saved_data(compact), d);
}

// An absent volume is still written, as 0.0; reading a document without the field gives none,
// while reading 0 gives 0.
TEST(SettingsFormat, AnAbsentVolumeIsWrittenAsItsEmptyValue) {
    SavedData d;
    d.popup_position = "top-right";
    EXPECT_NE(write_saved_data(d, JsonForm::Compact).find("\"sound_volume\":0.0,"), std::string::npos);
}

// Empty maps and arrays stay as {} and [] on their key's line, and schedule_days, the last field,
// takes no trailing comma before the closing brace.
TEST(SettingsFormat, EmptyContainersAreWrittenOnOneLine) {
    SavedData d;
    d.popup_position = "top-right";
    d.sound_volume = 0.5;
    std::string text = write_saved_data(d, JsonForm::Pretty);
    EXPECT_NE(text.find("  \"reminder_enabled\": {},\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \"custom_reminders\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("\n  \"schedule_days\": []\n}"), std::string::npos);
    EXPECT_EQ(text.back(), '}');
}

TEST(SettingsFormat, SoundVolumeIsShortestRoundTripWithAPoint) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.5, "0.5"},     {1.0, "1.0"},     {0.35, "0.35"},
                          {0.0, "0.0"},     {0.1, "0.1"},     {1.0 / 3, "0.3333333333333333"},
                          {-0.25, "-0.25"}, {2.5, "2.5"},     {100.0, "100.0"},
                          {1e-7, "1e-7"},   {1e300, "1e300"}, {1.5e-9, "1.5e-9"},
                          {2e16, "2e16"},   {-1e-6, "-1e-6"}};
    for (const auto& c : cases) {
        SavedData d;
        // Only popup_position is set beyond defaults; its value does not matter here.
        d.popup_position = "x";
        d.sound_volume = c.value;
        std::string text = write_saved_data(d, JsonForm::Compact);
        EXPECT_NE(text.find(std::string("\"sound_volume\":") + c.text + ","), std::string::npos)
            << c.value << " -> " << text;
        auto back = read_saved_data(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Exact equality, not a tolerance: the printed text must read back to the same double.
        EXPECT_EQ(back->sound_volume, c.value);
    }
}

TEST(SettingsFormat, RecordsWithOnlyTheRequiredFieldsLoadWithEmptyValues) {
    // An empty extra gives the five required fields alone; every other field must come out as a
    // default-constructed SavedData has it.
    auto d = read_saved_data(with_required(""));
    ASSERT_TRUE(d.has_value());
    SavedData expected;
    expected.popup_duration = 5;
    expected.popup_position = "top-right";
    EXPECT_EQ(*d, expected);
}

// Each case reads a document that must succeed, then runs its own check on the result; the name is
// traced so a failure shows which case.
TEST(SettingsFormat, AcceptedDocuments) {
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const SavedData&)> check;
    };
    // Rules these pin: integer and exponent forms are fine for the volume, and 1e-400 underflows
    // to 0 instead of failing; unknown keys are skipped, even repeated or nested; repeated keys
    // inside a map keep the later value; an array holds the fields by position, with 5 or all 18
    // elements.
    const Case cases[] = {
        {"volume absent: none, apart from a stored 0", with_required(""),
         [](const SavedData& d) { EXPECT_FALSE(d.sound_volume.has_value()); }},
        {"volume 0 is a volume", with_required(R"(,"sound_volume":0)"),
         [](const SavedData& d) { EXPECT_EQ(d.sound_volume, std::optional<double>(0.0)); }},
        {"volume written as an integer", with_required(R"(,"sound_volume":1)"),
         [](const SavedData& d) { EXPECT_EQ(d.sound_volume, 1.0); }},
        {"volume with exponent", with_required(R"(,"sound_volume":35E-2)"),
         [](const SavedData& d) { EXPECT_EQ(d.sound_volume, 0.35); }},
        {"volume too small to represent reads as zero", with_required(R"(,"sound_volume":1e-400)"),
         [](const SavedData& d) { EXPECT_EQ(d.sound_volume, 0.0); }},
        {"negative volume", with_required(R"(,"sound_volume":-0.5)"),
         [](const SavedData& d) { EXPECT_EQ(d.sound_volume, -0.5); }},
        {"largest integer", with_required(R"(,"idle_minutes":18446744073709551615)"),
         [](const SavedData& d) { EXPECT_EQ(d.idle_minutes, 18446744073709551615ull); }},
        {"unknown key with nested value skipped",
         with_required(R"(,"future":{"a":[1,{"b":null}],"c":-1.5e3},"dark_mode":true)"),
         [](const SavedData& d) { EXPECT_TRUE(d.dark_mode); }},
        {"unknown key repeated", with_required(R"(,"x":1,"x":2)"), [](const SavedData&) {}},
        {"case differs: unknown key", with_required(R"(,"Dark_mode":null)"),
         [](const SavedData& d) { EXPECT_FALSE(d.dark_mode); }},
        {"repeated map key keeps the later value",
         R"({"reminder_enabled":{"water":true,"water":false},"reminder_intervals":{"water":1,"water":2},)"
         R"("custom_reminders":[],"popup_duration":0,"popup_position":""})",
         [](const SavedData& d) {
             EXPECT_FALSE(d.reminder_enabled.at("water"));
             // The later of two repeated keys wins: 2, not 1.
             EXPECT_EQ(d.reminder_intervals.at("water"), 2u);
         }},
        {"whitespace around the value", " \t\r\n" + with_required("") + "\n\r\t ", [](const SavedData&) {}},
        {"array form with five elements", R"([{"water":true},{"water":60},[],7,"top-left"])",
         [](const SavedData& d) {
             // Positional form: the fifth element is popup_position and the second is the interval
             // map.
             EXPECT_EQ(d.popup_duration, 7u);
             EXPECT_EQ(d.popup_position, "top-left");
             EXPECT_EQ(d.reminder_intervals.at("water"), 60u);
         }},
        {"array form with eighteen elements",
         R"([{},{},[["k","t","s",9,true]],1,"p","small",true,true,3,true,4,true,"en",0.25,true,"a","b",[false]])",
         [](const SavedData& d) {
             // ASSERT guards the index before the element is compared.
             ASSERT_EQ(d.custom_reminders.size(), 1u);
             EXPECT_EQ(d.custom_reminders[0], (SavedCustomReminder{"k", "t", "s", 9, true}));
             EXPECT_EQ(d.language, "en");
             // The eighteenth element is schedule_days, here a one-element array.
             EXPECT_EQ(d.schedule_days, std::vector<bool>{false});
         }},
        {"custom reminder with an extra key",
         with_required("").replace(
             with_required("").find("\"custom_reminders\":[]"), 21,
             R"("custom_reminders":[{"enabled":false,"x":[],"interval":1,"subtitle":"s",)"
             R"("title":"t","key":"k"}])"),
         [](const SavedData& d) { EXPECT_EQ(d.custom_reminders.at(0).key, "k"); }},
        {"escapes decoded", with_required(R"(,"language":"\u00e9\ud83d\ude00\/\"\\\b\f\n\r\t")"),
         [](const SavedData& d) { EXPECT_EQ(d.language, "\xC3\xA9\xF0\x9F\x98\x80/\"\\\b\f\n\r\t"); }},
        {"raw non-ASCII and DEL inside strings",
         with_required(","
                       R"("language":"é)"
                       "\x7f"
                       R"(")"),
         [](const SavedData& d) { EXPECT_EQ(d.language, "\xC3\xA9\x7f"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto d = read_saved_data(c.text, &error);
        // The reader's error text is printed with the document, so a rejection is explained.
        ASSERT_TRUE(d.has_value()) << error << "\n" << c.text;
        c.check(*d);
    }
}

// Cases with an error text need that exact message; nullptr cases only need some message. The
// rules they pin: each field at most once, arrays of exactly 18 or 5 elements, an object or array
// at the top, no null even for optional fields, durations as plain non-negative integers without
// fraction, exponent, sign or leading zero and within 64 bits, volumes that fit a double, strict
// types, valid UTF-8 without surrogates, no raw control characters, only space, tab, CR and LF as
// whitespace, nothing after the value, and no byte-order mark.
TEST(SettingsFormat, RejectedDocuments) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // exact text when the reader names the reason
    };
    const Case cases[] = {
        {"empty object", "{}", "missing field `reminder_enabled`"},
        {"without popup_position",
         R"({"reminder_enabled":{},"reminder_intervals":{},"custom_reminders":[],"popup_duration":5})",
         "missing field `popup_position`"},
        {"field named twice", with_required(R"(,"popup_duration":6)"), "duplicate field `popup_duration`"},
        {"optional field named twice", with_required(R"(,"language":"en","language":"nl")"),
         "duplicate field `language`"},
        {"array form with four elements", R"([{},{},[],5])",
         "invalid length 4, expected struct SavedData with 18 elements"},
        {"array form with nineteen elements",
         R"([{},{},[],1,"p","small",true,true,3,true,4,true,"en",0.25,true,"a","b",[false],1])",
         "invalid length 19, expected struct SavedData with 18 elements"},
        {"a string", R"("settings")", "invalid type: string \"settings\", expected struct SavedData"},
        {"a number", "5", "invalid type: integer `5`, expected struct SavedData"},
        {"true", "true", "invalid type: boolean `true`, expected struct SavedData"},
        {"null", "null", "invalid type: null, expected struct SavedData"},
        {"custom reminder without subtitle",
         with_required("").replace(
             with_required("").find("\"custom_reminders\":[]"), 21,
             R"("custom_reminders":[{"key":"k","title":"t","interval":1,"enabled":true}])"),
         "missing field `subtitle`"},
        {"custom reminder key twice",
         with_required("").replace(
             with_required("").find("\"custom_reminders\":[]"), 21,
             R"("custom_reminders":[{"key":"k","key":"k","title":"t","subtitle":"s","interval":1,"enabled":true}])"),
         "duplicate field `key`"},
        {"custom reminder array with four elements",
         with_required("").replace(with_required("").find("\"custom_reminders\":[]"), 21,
                                   R"("custom_reminders":[["k","t","s",1]])"),
         "invalid length 4, expected struct SavedCustomReminder with 5 elements"},
        {"custom reminder array with six elements",
         with_required("").replace(with_required("").find("\"custom_reminders\":[]"), 21,
                                   R"("custom_reminders":[["k","t","s",1,true,1]])"),
         "invalid length 6, expected struct SavedCustomReminder with 5 elements"},
        {"custom reminder as a string",
         with_required("").replace(with_required("").find("\"custom_reminders\":[]"), 21,
                                   R"("custom_reminders":["k"])"),
         "invalid type: string \"k\", expected struct SavedCustomReminder"},
        {"null for an optional field", with_required(R"(,"dark_mode":null)"), nullptr},
        {"null for a required map",
         R"({"reminder_enabled":null,"reminder_intervals":{},"custom_reminders":[],)"
         R"("popup_duration":5,"popup_position":"p"})",
         nullptr},
        {"duration with fraction", with_required(R"(,"snooze_duration":5.0)"), nullptr},
        {"duration with exponent", with_required(R"(,"snooze_duration":1e3)"), nullptr},
        {"negative duration", with_required(R"(,"snooze_duration":-1)"), nullptr},
        {"minus zero", with_required(R"(,"snooze_duration":-0)"), nullptr},
        {"above u64", with_required(R"(,"idle_minutes":18446744073709551616)"), nullptr},
        {"plus sign", with_required(R"(,"idle_minutes":+1)"), nullptr},
        {"leading zero", with_required(R"(,"idle_minutes":01)"), nullptr},
        {"volume too large", with_required(R"(,"sound_volume":1e400)"), nullptr},
        {"volume as a string", with_required(R"(,"sound_volume":"0.5")"), nullptr},
        {"boolean as number", with_required(R"(,"dark_mode":1)"), nullptr},
        {"boolean as string", with_required(R"(,"dark_mode":"true")"), nullptr},
        {"map value of wrong type",
         R"({"reminder_enabled":{"water":1},"reminder_intervals":{},)"
         R"("custom_reminders":[],"popup_duration":5,"popup_position":"p"})",
         nullptr},
        {"schedule day not a boolean", with_required(R"(,"schedule_days":[true,0])"), nullptr},
        {"byte-order mark", "\xEF\xBB\xBF" + with_required(""), nullptr},
        {"invalid UTF-8 in a string",
         with_required(R"(,"language":")"
                       "\xC3("
                       R"(")"),
         nullptr},
        {"overlong UTF-8",
         with_required(R"(,"language":")"
                       "\xC0\xAF"
                       R"(")"),
         nullptr},
        {"encoded surrogate",
         with_required(R"(,"language":")"
                       "\xED\xA0\x80"
                       R"(")"),
         nullptr},
        {"lone surrogate escape", with_required(R"(,"language":"\ud800")"), nullptr},
        {"raw control character in a string", with_required(",\"language\":\"a\tb\""), nullptr},
        {"text after the value", with_required("") + "x", nullptr},
        {"second value", with_required("") + "{}", nullptr},
        {"trailing comma", with_required(","), nullptr},
        {"comment", "/*c*/" + with_required(""), nullptr},
        {"single quotes", with_required(",'language':'en'"), nullptr},
        {"form feed around the value", "\f" + with_required(""), nullptr},
        {"empty text", "", nullptr},
        {"unknown key with malformed value", with_required(R"(,"x":[1,])"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Both hold for every case: no result, and a non-empty error.
        EXPECT_FALSE(read_saved_data(c.text, &error).has_value());
        EXPECT_FALSE(error.empty());
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// Far deeper than any call stack could follow one level per frame.
constexpr std::size_t kDeep = 200'000;

// Depth d gives d opening then d closing brackets, 2d characters in all.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each level wraps the next in an object with one member whose value is an array; the innermost
// array holds a string with an escape, a number with an exponent, true, null and an empty object,
// so skipping must handle every kind of value.
std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":[)";
    text += R"("\u00e9",-1.5e3,true,null,{})";
    for (std::size_t i = 0; i < depth; ++i) text += "]}";
    return text;
}

// Each deep value sits under an unknown key x; dark_mode after it must still be read, which shows
// the reader found the value's end and went on. The objects case uses kDeep / 4, 50000 levels; 64
// and 65 are small depths checked too.
TEST(SettingsFormat, AnUnknownValueOfAnyDepthIsSkipped) {
    const std::string cases[] = {nested_arrays(kDeep), nested_objects(kDeep / 4), nested_arrays(65),
                                 nested_arrays(64)};
    for (const auto& deep : cases) {
        SCOPED_TRACE(deep.size());
        std::string error;
        auto d = read_saved_data(with_required(",\"x\":" + deep + R"(,"dark_mode":true)"), &error);
        ASSERT_TRUE(d.has_value()) << error;
        EXPECT_TRUE(d->dark_mode);
    }
    // Inside a custom reminder too.
    auto d = read_saved_data(
        R"({"reminder_enabled":{},"reminder_intervals":{},"popup_duration":5,"popup_position":"p",)"
        R"("custom_reminders":[{"key":"k","title":"t","subtitle":"s","interval":1,"enabled":true,"x":)" +
        nested_arrays(kDeep) + "}]}");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->custom_reminders.at(0).key, "k");
}

// Malformed values are refused at any depth: a skipped unknown value is still checked for balance,
// matching bracket kinds, commas, member syntax, escapes, numbers and literals, and for text that
// ends before it closes.
TEST(SettingsFormat, ADeepValueIsStillCheckedWhole) {
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"one bracket short", std::string(kDeep, '[') + std::string(kDeep - 1, ']')},
        {"one bracket over", std::string(kDeep, '[') + std::string(kDeep + 1, ']')},
        {"brackets crossed", std::string(kDeep, '[') + "}" + std::string(kDeep - 1, ']')},
        {"trailing comma deep down", std::string(kDeep, '[') + "1," + std::string(kDeep, ']')},
        {"member without a value", std::string(100, '[') + R"({"a":})" + std::string(100, ']')},
        {"member name not a string", std::string(100, '[') + "{a:1}" + std::string(100, ']')},
        {"invalid escape deep down", std::string(100, '[') + R"("\x")" + std::string(100, ']')},
        {"lone surrogate deep down", std::string(100, '[') + R"("\udc00")" + std::string(100, ']')},
        {"bad number deep down", std::string(100, '[') + "01" + std::string(100, ']')},
        {"bad literal deep down", std::string(100, '[') + "nul" + std::string(100, ']')},
        {"end of text inside", std::string(kDeep, '[')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read_saved_data(with_required(",\"x\":" + c.value), &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    // Where a field wants a value, a deep one is the wrong type, whatever its depth.
    std::string error;
    std::string text = with_required("");
    // 21 is the length of "reminder_enabled":{}, replaced whole by a map whose value for water is
    // a 200000-level array.
    text.replace(text.find(R"("reminder_enabled":{})"), 21,
                 R"("reminder_enabled":{"water":)" + nested_arrays(kDeep) + "}");
    EXPECT_FALSE(read_saved_data(text, &error).has_value());
    // The message names only the outer type, a sequence, where a boolean was expected.
    EXPECT_EQ(error, "invalid type: sequence, expected a boolean");
}

// Every prefix of a valid pretty file, from the empty text up to one byte short, must be refused;
// the whole text is checked to load first, so a failure here is about truncation alone.
TEST(SettingsFormat, EveryTruncationOfAValidFileIsRejected) {
    std::string text = write_saved_data(sample_record(), JsonForm::Pretty);
    ASSERT_TRUE(read_saved_data(text).has_value());
    // ASSERT stops at the first accepted prefix and prints its length.
    for (std::size_t n = 0; n < text.size(); ++n)
        ASSERT_FALSE(read_saved_data(std::string_view(text).substr(0, n)).has_value()) << n;
}

}  // namespace
}  // namespace wempo
