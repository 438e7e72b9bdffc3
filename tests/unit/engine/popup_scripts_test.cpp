/*
 * Checks the exact text of the scripts that drive the popup page. prepare_script joins a dark-mode
 * toggle, a size name and the JSON from popup_data_json into one showPopup call. reveal_script
 * adds sound playback only when sound is on, writing the volume as format_volume does.
 * kFadeOutScript is a fixed string. The JSON and volume tests parse the output back (with
 * nlohmann::json and from_chars), so they compare values rather than escape spellings.
 */
#include "engine/popup_scripts.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace wempo {
namespace {

// Parses the whole string with from_chars. On a failed parse v keeps -1, which no tested value
// equals, so a bad format fails the comparison instead of passing silently.
double read_back(const std::string& text) {
    double v = -1;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// One row gives the inputs and the whole expected prepare script. duration is in seconds and shows
// up in the JSON as milliseconds: 5 becomes 5000 and 12 becomes 12000.
struct PrepareCase {
    bool dark;
    std::string size;
    std::string type;
    std::string title;
    std::string subtitle;
    std::uint64_t duration;
    std::string expected;
};

// The expected JSON lists its keys alphabetically (duration, subtitle, title, type), so these
// exact comparisons also pin the key order.
TEST(PopupScripts, PrepareScriptIsExact) {
    const PrepareCase cases[] = {
        {false, "medium", "water", "Drink", "Now", 5,
         "document.body.classList.remove('dark'); document.body.dataset.size='medium'; "
         "showPopup({\"duration\":5000,\"subtitle\":\"Now\",\"title\":\"Drink\",\"type\":\"water\"})"},
        {true, "small", "test", "T", "S", 12,
         "document.body.classList.add('dark'); document.body.dataset.size='small'; "
         "showPopup({\"duration\":12000,\"subtitle\":\"S\",\"title\":\"T\",\"type\":\"test\"})"},
        {false, "large", "once", "", "", 0,
         "document.body.classList.remove('dark'); document.body.dataset.size='large'; "
         "showPopup({\"duration\":0,\"subtitle\":\"\",\"title\":\"\",\"type\":\"once\"})"},
        // Any other size is handed to the page as medium.
        {true, "huge", "ogen", "a", "b", 1,
         "document.body.classList.add('dark'); document.body.dataset.size='medium'; "
         "showPopup({\"duration\":1000,\"subtitle\":\"b\",\"title\":\"a\",\"type\":\"ogen\"})"},
        {false, "Small", "x", "a", "b", 1,
         "document.body.classList.remove('dark'); document.body.dataset.size='medium'; "
         "showPopup({\"duration\":1000,\"subtitle\":\"b\",\"title\":\"a\",\"type\":\"x\"})"},
        // Quotes and backslashes are escaped as JSON requires.
        {false, "medium", "custom_1", "Say \"hi\" \\ now", "it's", 3,
         "document.body.classList.remove('dark'); document.body.dataset.size='medium'; "
         "showPopup({\"duration\":3000,\"subtitle\":\"it's\",\"title\":\"Say \\\"hi\\\" \\\\ now\","
         "\"type\":\"custom_1\"})"},
    };
    for (const auto& c : cases) {
        // Several rows share short titles such as "a", so the size is added to tell failing rows
        // apart.
        SCOPED_TRACE(c.title + " / " + c.size);
        EXPECT_EQ(prepare_script(c.dark, c.size, popup_data_json(c.type, c.title, c.subtitle, c.duration)),
                  c.expected);
    }
}

// With sound off only "revealPopup(); " is produced, trailing space included, whatever the volume.
// With sound on the volume is written in its shortest form (1.0 as "1", 0.0 as "0"), playback is
// rewound to 0, and a rejected play() promise is caught.
TEST(PopupScripts, RevealScriptIsExact) {
    const struct {
        bool sound;
        double volume;
        std::string expected;
    } cases[] = {
        {false, 0.5, "revealPopup(); "},
        {true, 1.0,
         "revealPopup(); bubbleSound.volume=1; bubbleSound.currentTime=0; bubbleSound.play().catch(()=>{});"},
        {true, 0.5,
         "revealPopup(); bubbleSound.volume=0.5; bubbleSound.currentTime=0; "
         "bubbleSound.play().catch(()=>{});"},
        {true, 0.25,
         "revealPopup(); bubbleSound.volume=0.25; bubbleSound.currentTime=0; "
         "bubbleSound.play().catch(()=>{});"},
        {true, 0.0,
         "revealPopup(); bubbleSound.volume=0; bubbleSound.currentTime=0; bubbleSound.play().catch(()=>{});"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(reveal_script(c.sound, c.volume), c.expected);
    }
    // kFadeOutScript is a C string, so STREQ compares its contents, not its address.
    EXPECT_STREQ(kFadeOutScript, "hidePopupAnim()");
}

// Each volume must come out as the shortest decimal that reads back to the same double, with no
// exponent. For example, 1e-7 becomes seven decimal places and 1e21 becomes 22 plain digits.
TEST(PopupScripts, VolumeHasFewestDigitsAndNoExponent) {
    const struct {
        double value;
        std::string expected;
    } cases[] = {
        {1.0, "1"},
        {0.5, "0.5"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {0.7, "0.7"},
        {0.0, "0"},
        {2.0, "2"},
        {1e-7, "0.0000001"},
        {1.5e-10, "0.00000000015"},
        {1e21, "1000000000000000000000"},
        {0.12345678901234566, "0.12345678901234566"},
    };
    for (const auto& c : cases) {
        std::string text = format_volume(c.value);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        // Exact equality, so any dropped digit or wrong rounding fails here.
        EXPECT_EQ(read_back(text), c.value) << text;  // reads back as the same value
    }
    // The extremes still come out as plain digits that read back exactly.
    for (double v : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
        std::string text = format_volume(v);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
        EXPECT_EQ(read_back(text), v);
    }
}

// Each text goes into popup_data_json and back out through a JSON parser and must come back
// identical. The inputs include HTML closing tags, control characters, a 4-byte UTF-8 character
// and a NUL byte. The NUL entry is built with an explicit length of 8 so it is not cut at the NUL.
TEST(PopupScripts, TextsReachThePageUnchanged) {
    const std::string texts[] = {
        "Say \"hi\" \\ now",
        "</script><b>x</b>",
        "line\nbreak\ttab",
        "emoji \xF0\x9F\x92\xA7 water",
        "sep \xE2\x80\xA8 and \xE2\x80\xA9 end",
        "quote ' apostrophe",
        std::string("nul\0byte", 8),
    };
    for (const auto& text : texts) {
        std::string json = popup_data_json("water", text, text + "!", 2);
        // Line and paragraph separators are never sent raw.
        EXPECT_EQ(json.find("\xE2\x80\xA8"), std::string::npos);
        EXPECT_EQ(json.find("\xE2\x80\xA9"), std::string::npos);
        auto data = nlohmann::json::parse(json);
        EXPECT_EQ(data.at("title").get<std::string>(), text);
        EXPECT_EQ(data.at("subtitle").get<std::string>(), text + "!");
        // Two seconds are stored as 2000 milliseconds.
        EXPECT_EQ(data.at("duration").get<std::uint64_t>(), 2000u);
    }
    EXPECT_NE(popup_data_json("t", "\xE2\x80\xA8", "", 0).find("\\u2028"), std::string::npos);
}

// The 0xFF byte is not valid UTF-8. popup_data_json must not throw on it, and the title comes back
// with that byte replaced by U+FFFD, whose UTF-8 form is EF BF BD.
TEST(PopupScripts, BrokenUtf8IsReplacedNotThrown) {
    std::string json;
    ASSERT_NO_THROW(json = popup_data_json("water", "bad \xFF byte", "ok", 1));
    EXPECT_EQ(nlohmann::json::parse(json).at("title").get<std::string>(), "bad \xEF\xBF\xBD byte");
}

// Matching is exact and case-sensitive: only the three lowercase names pass through, and empty or
// "LARGE" becomes medium.
TEST(PopupScripts, SizeNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"small", "small"}, {"medium", "medium"}, {"large", "large"}, {"", "medium"}, {"LARGE", "medium"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(popup_size_name(in), out) << in;
}

}  // namespace
}  // namespace wempo
