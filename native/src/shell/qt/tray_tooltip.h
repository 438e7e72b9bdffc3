#pragma once
// The tray tooltip in the form the desktop's tray reads it, so that every
// character of the text, '<' and '&' included, shows as itself.
#include <QString>
#include <string>

namespace wempo {

enum class TooltipForm {
    Plain,     // shown as it is (Windows)
    Markup,    // a status-notifier host's markup
    RichText,  // Qt's own XEmbed icon, which takes text that looks like markup as rich text
};

// The form of the tray icon made next: ask just before making it, since Qt
// chooses how to reach the desktop's tray as it makes its first icon.
TooltipForm tray_tooltip_form();

QString tooltip_in_form(const std::string& text, TooltipForm form);

}  // namespace wempo
