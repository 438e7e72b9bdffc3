/*
 * Checks the tray's wording. tray_text gives the English or Spanish table only for the exact codes
 * "en" and "es", and the Dutch table for every other language string, including case and region
 * variants and empty or padded codes. An unknown key gives empty text. tray_reminder_name prefers
 * a reminder's custom title, then a built-in name in the chosen language, then the key itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/tray.h"

namespace wempo {
namespace {

using Texts = std::map<std::string, std::string>;

// The expected texts per language. Each test walks every key of a table, so a key listed here must
// also be known to tray_text or the comparison fails.
const Texts kDutch = {{"start", "Wempo starten"}, {"pause", "Wempo pauzeren"},
                      {"dnd", "Niet storen"},     {"dnd_off", "Uit"},
                      {"open", "Wempo openen"},   {"quit", "Afsluiten"},
                      {"paused", "gepauzeerd"},   {"dnd_on", "niet storen"},
                      {"next", "Volgende"},       {"in", "over"},
                      {"soon", "zo meteen"}};
const Texts kEnglish = {{"start", "Start Wempo"},  {"pause", "Pause Wempo"},
                        {"dnd", "Do not disturb"}, {"dnd_off", "Off"},
                        {"open", "Open Wempo"},    {"quit", "Quit"},
                        {"paused", "paused"},      {"dnd_on", "do not disturb"},
                        {"next", "Next"},          {"in", "in"},
                        {"soon", "any moment"}};
const Texts kSpanish = {{"start", "Iniciar Wempo"}, {"pause", "Pausar Wempo"},
                        {"dnd", "No molestar"},     {"dnd_off", "Desactivar"},
                        {"open", "Abrir Wempo"},    {"quit", "Salir"},
                        {"paused", "en pausa"},     {"dnd_on", "no molestar"},
                        {"next", "Siguiente"},      {"in", "en"},
                        {"soon", "en un momento"}};

TEST(TrayText, OnlyExactlyEnOrEsLeaveDutch) {
    // Only the exact lowercase codes pick another table. "en-GB", "EN", "es " with a trailing
    // space, "de" and the empty code all expect the Dutch texts.
    const std::pair<std::string, const Texts*> cases[] = {
        {"en", &kEnglish}, {"es", &kSpanish}, {"nl", &kDutch},  {"en-GB", &kDutch},
        {"EN", &kDutch},   {"", &kDutch},     {"es ", &kDutch}, {"de", &kDutch},
    };
    for (const auto& [language, texts] : cases)
        for (const auto& [key, text] : *texts)
            EXPECT_EQ(tray_text(language, key), text) << language << "/" << key;
}

// Keys are matched exactly: "Start" differs from "start" only in case and still gives empty text.
// "water" is a reminder key, not a tray key.
TEST(TrayText, UnknownKeyGivesEmptyText) {
    for (const char* key : {"", "Start", "dnd_30", "water"}) EXPECT_EQ(tray_text("en", key), "") << key;
}

TEST(TrayReminderName, CustomTitleThenBuiltInThenKey) {
    // The table holds a custom reminder with a title, a built-in key with a title set, and a
    // built-in key left as a default Reminder with no title.
    ReminderTable reminders;
    Reminder custom;
    custom.custom_title = "Plantjes water geven";
    custom.custom_subtitle = "De cactus ook";
    reminders["custom_17"] = custom;
    Reminder renamed_builtin;
    renamed_builtin.custom_title = "Mijn water";
    reminders["water"] = renamed_builtin;
    reminders["ogen"] = Reminder{};

    struct Case {
        std::string language, key, name;
    };
    // Trace: "custom_17" gives its title in both languages because a title wins over language, and
    // its subtitle never appears. "ogen" has no title, so it falls to the built-in name, which is
    // Dutch for "EN". "lopen" and "kaak" are absent from the table yet still get built-in names.
    // "custom_gone" has neither a title nor a built-in name and comes back as its key, as does the
    // empty key.
    const Case cases[] = {
        {"en", "custom_17", "Plantjes water geven"},
        {"es", "custom_17", "Plantjes water geven"},
        {"nl", "water", "Mijn water"},
        {"en", "ogen", "20-20-20 eyes"},
        {"es", "ogen", "Ojos 20-20-20"},
        {"EN", "ogen", "20-20-20 ogen"},
        {"es", "lopen", "Levántate"},
        {"en", "kaak", "Relax jaw"},
        {"es", "kaak", "Relaja la mandíbula"},
        {"nl", "helderheid", "Helderheid"},
        {"en", "custom_gone", "custom_gone"},
        {"es", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tray_reminder_name(c.language, c.key, reminders), c.name) << c.key;
}

}  // namespace
}  // namespace wempo
