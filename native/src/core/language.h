#pragma once
// The three languages of the native texts and the one rule that picks them:
// English only for exactly "en", Spanish only for exactly "es", Dutch for
// anything else ("nl", the empty text, "EN", "en-GB", ...).
#include <string>

namespace wempo {

enum class Language { Dutch, English, Spanish };

Language language_of(const std::string& code);

// "nl", "en" or "es": the code that the state holds and the settings file
// stores for the language.
std::string language_code(Language language);

// One text (or pair of texts) in each of the three languages.
template <class T>
struct Translated {
    T dutch;
    T english;
    T spanish;

    constexpr const T& in(Language language) const {
        switch (language) {
            case Language::English:
                return english;
            case Language::Spanish:
                return spanish;
            case Language::Dutch:
                break;
        }
        return dutch;
    }

    bool operator==(const Translated&) const = default;
};

}  // namespace wempo
