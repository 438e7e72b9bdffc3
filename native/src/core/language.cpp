/*
 * Converts between language codes and Language; language_code looks the code up through
 * Translated, so nl, en and es map back to themselves.
 */
#include "core/language.h"

namespace wempo {

Language language_of(const std::string& code) {
    if (code == "en") return Language::English;
    if (code == "es") return Language::Spanish;
    return Language::Dutch;
}

std::string language_code(Language language) {
    // The order inside the braces follows Translated's fields: dutch, english, spanish.
    return Translated<std::string>{"nl", "en", "es"}.in(language);
}

}  // namespace wempo
