/*
 * Checks how codes map to Language values and back, and that Translated gives the text set for
 * each language.
 */
#include "core/language.h"

#include <gtest/gtest.h>

namespace wempo {
namespace {

// Only exact lowercase en and es match; case, region suffixes, spaces, unknown and empty codes all
// give Dutch.
TEST(Language, EnglishAndSpanishOnlyForTheirExactCodesElseDutch) {
    const std::pair<std::string, Language> cases[] = {
        {"en", Language::English}, {"es", Language::Spanish}, {"nl", Language::Dutch},
        {"", Language::Dutch},     {"EN", Language::Dutch},   {"en-GB", Language::Dutch},
        {"es ", Language::Dutch},  {"Es", Language::Dutch},   {"fr", Language::Dutch},
    };
    for (const auto& [code, language] : cases) EXPECT_EQ(language_of(code), language) << "[" << code << "]";
}

TEST(Language, CodesAndPicksPerLanguage) {
    EXPECT_EQ(language_code(Language::Dutch), "nl");
    EXPECT_EQ(language_code(Language::English), "en");
    EXPECT_EQ(language_code(Language::Spanish), "es");

    // Designated initialisers set one text per language.
    const Translated<std::string> texts{.dutch = "Uit", .english = "Off", .spanish = "Desactivar"};
    EXPECT_EQ(texts.in(Language::Dutch), "Uit");
    EXPECT_EQ(texts.in(Language::English), "Off");
    EXPECT_EQ(texts.in(Language::Spanish), "Desactivar");
}

}  // namespace
}  // namespace wempo
