// The tray's own texts in the three languages, and the reminder names the
// tooltip uses (the same names the pages show).
#include <string_view>

#include "core/language.h"
#include "engine/tray.h"

namespace wempo {

namespace {

// One key with its text in each language. The text is picked through `in` with the result of
// language_of.
struct Row {
    std::string_view key;
    Translated<std::string_view> texts;
};

// Looked up linearly by key; keys absent from this table give the empty text.
constexpr Row kTrayTexts[] = {
    {"start", {"Wempo starten", "Start Wempo", "Iniciar Wempo"}},
    {"pause", {"Wempo pauzeren", "Pause Wempo", "Pausar Wempo"}},
    {"dnd", {"Niet storen", "Do not disturb", "No molestar"}},
    {"dnd_off", {"Uit", "Off", "Desactivar"}},
    {"open", {"Wempo openen", "Open Wempo", "Abrir Wempo"}},
    {"quit", {"Afsluiten", "Quit", "Salir"}},
    {"paused", {"gepauzeerd", "paused", "en pausa"}},
    {"dnd_on", {"niet storen", "do not disturb", "no molestar"}},
    {"next", {"Volgende", "Next", "Siguiente"}},
    {"in", {"over", "in", "en"}},
    {"soon", {"zo meteen", "any moment", "en un momento"}},
};

// Consulted only when a reminder has no custom title.
constexpr Row kReminderNames[] = {
    {"water", {"Water drinken", "Drink water", "Beber agua"}},
    {"ogen", {"20-20-20 ogen", "20-20-20 eyes", "Ojos 20-20-20"}},
    {"houding", {"Houding", "Posture", "Postura"}},
    {"lopen", {"Sta even op", "Stand up", "Levántate"}},
    {"adem", {"Adem bewust", "Breathe", "Respira"}},
    {"knipperen", {"Knipperen", "Blink", "Parpadea"}},
    {"polsen", {"Polsen", "Wrists", "Muñecas"}},
    {"nek", {"Nek stretch", "Neck stretch", "Estira el cuello"}},
    {"kaak", {"Kaak ontspannen", "Relax jaw", "Relaja la mandíbula"}},
    {"snacken", {"Gezond snacken", "Healthy snack", "Snack sano"}},
    {"helderheid", {"Helderheid", "Brightness", "Brillo"}},
};

// Returns the first row whose key matches, or nullptr. N is taken from the array, so both tables
// use the same function.
template <std::size_t N>
const Row* find_row(const Row (&rows)[N], const std::string& key) {
    for (const Row& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

}  // namespace

std::string tray_text(const std::string& language, const std::string& key) {
    const Row* row = find_row(kTrayTexts, key);
    return row ? std::string(row->texts.in(language_of(language))) : std::string();
}

std::string tray_reminder_name(const std::string& language, const std::string& key,
                               const ReminderTable& reminders) {
    auto it = reminders.find(key);
    // A custom title that is set wins, even when it is empty or the key also has a built-in name.
    if (it != reminders.end() && it->second.custom_title) return *it->second.custom_title;
    if (const Row* row = find_row(kReminderNames, key))
        return std::string(row->texts.in(language_of(language)));
    // A key found in neither place is shown as it stands, so "stretch" reads "stretch".
    return key;
}

}  // namespace wempo
