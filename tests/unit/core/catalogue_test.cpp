/*
 * Pins down the built-in reminder catalogue: its eleven entries in a fixed order, with intervals
 * in seconds, enabled flags and message variant counts. It also checks that every title and
 * subtitle in Dutch, English and Spanish is present and valid UTF-8, that a set of sample texts
 * match exactly, and that the reminder table is built from it. The table is checked entry by entry
 * against the catalogue, so the two must stay in step when either changes.
 */
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/json_strict.h"

namespace wempo {
namespace {

// Rows follow the catalogue's order, so entry i must match row i; SCOPED_TRACE names the key in
// any failure.
TEST(Catalogue, ElevenRemindersInOrderWithIntervalsFlagsAndVariantCounts) {
    struct Row {
        const char* key;
        std::uint64_t interval;
        bool enabled;
        std::size_t variants;
    };
    const Row expected[] = {
        {"water", 1800, true, 4},    {"ogen", 1200, true, 4},        {"houding", 2700, true, 4},
        {"lopen", 3600, true, 3},    {"adem", 3600, true, 3},        {"knipperen", 1200, false, 3},
        {"polsen", 2700, false, 3},  {"nek", 2700, false, 3},        {"kaak", 3600, false, 3},
        {"snacken", 7200, false, 3}, {"helderheid", 3600, false, 3},
    };
    const auto& cat = builtin_catalogue();
    // ASSERT stops the test before the loop could index past a shorter list.
    ASSERT_EQ(cat.size(), std::size(expected));
    std::size_t total = 0;
    for (std::size_t i = 0; i < cat.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(cat[i].key, expected[i].key);
        EXPECT_EQ(cat[i].interval_secs, expected[i].interval);
        EXPECT_EQ(cat[i].enabled, expected[i].enabled);
        EXPECT_EQ(cat[i].variants.size(), expected[i].variants);
        total += cat[i].variants.size();
    }
    // Three entries with four variants and eight with three: 12 + 24 = 36.
    EXPECT_EQ(total, 36u);
}

TEST(Catalogue, EveryTextIsPresentAndValidUtf8) {
    for (const auto& entry : builtin_catalogue()) {
        for (const auto& variant : entry.variants) {
            // Every variant has three languages, each with a title and a subtitle, so 36 variants
            // give 216 texts checked.
            for (const MessageText* in : {&variant.dutch, &variant.english, &variant.spanish}) {
                for (const std::string* text : {&in->title, &in->subtitle}) {
                    EXPECT_FALSE(text->empty()) << entry.key;
                    EXPECT_TRUE(is_valid_utf8(*text)) << *text;
                }
            }
        }
    }
}

TEST(Catalogue, SampleTextsAreExact) {
    struct Sample {
        const char* key;
        std::size_t variant;
        Language language;
        bool subtitle;
        const char* expected;
    };
    // Literals are split after a \x escape when the next letter is a hex digit; otherwise the
    // escape would take that letter in as part of its value.
    const Sample samples[] = {
        {"water", 0, Language::Dutch, false, "Even een slok water?"},
        {"water", 0, Language::Spanish, false, "\xC2\xBFUn trago de agua?"},
        {"water", 3, Language::Spanish, true,
         "B\xC3\xA9"
         "bete un vaso de agua."},
        {"water", 1, Language::Spanish, false, "Control de hidrataci\xC3\xB3n."},
        {"ogen", 3, Language::Dutch, true, "Kijk 20 tellen naar iets 6 meter verderop."},
        {"houding", 3, Language::English, true, "Straighten your back and relax your shoulders."},
        {"lopen", 1, Language::Spanish, false, "Lev\xC3\xA1ntate."},
        {"adem", 2, Language::Spanish, true, "Inhala en cuatro, exhala en seis."},
        {"knipperen", 1, Language::Dutch, false, "Blink check."},
        {"knipperen", 1, Language::English, false, "Blink check."},
        {"knipperen", 0, Language::Spanish, false, "Parpadea a prop\xC3\xB3sito."},
        {"polsen", 0, Language::Spanish, true,
         "Haz c\xC3\xADrculos suaves con las mu\xC3\xB1"
         "ecas."},
        {"nek", 2, Language::Dutch, true, "Beweeg je hoofd langzaam van links naar rechts."},
        {"kaak", 2, Language::Spanish, false,
         "Control de mand\xC3\xAD"
         "bula."},
        {"snacken", 2, Language::Spanish, false, "\xC2\xBFUn tentempi\xC3\xA9 sano?"},
        {"helderheid", 1, Language::English, false, "Brightness OK?"},
        {"helderheid", 2, Language::Spanish, true, "Pon el brillo en un nivel c\xC3\xB3modo."},
    };
    const auto& cat = builtin_catalogue();
    for (const auto& s : samples) {
        auto it =
            std::find_if(cat.begin(), cat.end(), [&](const CatalogueEntry& e) { return e.key == s.key; });
        ASSERT_NE(it, cat.end()) << s.key;
        // Stops before indexing a variant the entry lacks.
        ASSERT_LT(s.variant, it->variants.size());
        const MessageText& text = it->variants[s.variant].in(s.language);
        // The language is printed as its underlying number.
        EXPECT_EQ(s.subtitle ? text.subtitle : text.title, s.expected)
            << s.key << " " << s.variant << " " << static_cast<int>(s.language) << " " << s.subtitle;
    }
}

TEST(Catalogue, TableHoldsEveryBuiltInWithoutCustomTexts) {
    // Built from the catalogue and looked up by reminder key.
    ReminderTable table = builtin_reminder_table();
    ASSERT_EQ(table.size(), 11u);
    std::set<std::string> enabled;
    for (const auto& entry : builtin_catalogue()) {
        // Every catalogue key must be in the table.
        const Reminder& r = table.at(entry.key);
        EXPECT_EQ(r.messages, entry.variants);
        EXPECT_EQ(r.interval_secs, entry.interval_secs);
        EXPECT_FALSE(r.custom_title.has_value());
        EXPECT_FALSE(r.custom_subtitle.has_value());
        if (r.enabled) enabled.insert(entry.key);
    }
    // The five enabled by default are the first five catalogue rows.
    EXPECT_EQ(enabled, (std::set<std::string>{"water", "ogen", "houding", "lopen", "adem"}));
}

}  // namespace
}  // namespace wempo
