#pragma once
// The three scripts a popup sends to the popup page, and the texts inside them.
#include <cstdint>
#include <string>

namespace wempo {

// "small" and "large" stay as they are; every other value reads as "medium".
std::string popup_size_name(const std::string& size);

// The shortest plain decimal that reads back as the same value: no exponent,
// no point for whole numbers ("1", "0.5", "0.0000001").
std::string format_volume(double volume);

// Compact JSON with the members in the order duration, subtitle, title, type.
// Safe to paste into a script as an object literal.
std::string popup_data_json(const std::string& popup_type, const std::string& title,
                            const std::string& subtitle, std::uint64_t duration_secs);

// Theme, size and content of the popup, before the window is shown.
std::string prepare_script(bool dark, const std::string& size, const std::string& popup_data);

// Brings the card in, with the sound when it is on.
std::string reveal_script(bool sound_on, double volume);

inline constexpr const char* kFadeOutScript = "hidePopupAnim()";

}  // namespace wempo
