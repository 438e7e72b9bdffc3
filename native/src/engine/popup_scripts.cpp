#include "engine/popup_scripts.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace wempo {

std::string popup_size_name(const std::string& size) {
    if (size == "small" || size == "large") return size;
    return "medium";
}

std::string format_volume(double volume) {
    // Fixed notation without a precision gives the shortest digits that
    // round-trip, written out in full. The longest double written this way
    // (the smallest subnormal) takes about 330 characters.
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, volume, std::chars_format::fixed);
    if (result.ec != std::errc{}) return "0";
    return std::string(buffer, result.ptr);
}

namespace {

// U+2028 and U+2029 end a line in older script engines even inside a string
// literal; written as escapes they read back as the same text.
void escape_line_separators(std::string& text) {
    static const std::string kLs = "\xE2\x80\xA8";
    static const std::string kPs = "\xE2\x80\xA9";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, kLs) == 0) {
            out += "\\u2028";
            i += 2;
        } else if (text.compare(i, 3, kPs) == 0) {
            out += "\\u2029";
            i += 2;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

}  // namespace

std::string popup_data_json(const std::string& popup_type, const std::string& title,
                            const std::string& subtitle, std::uint64_t duration_secs) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t duration_ms = duration_secs > kMax / 1000 ? kMax : duration_secs * 1000;
    nlohmann::ordered_json data;
    data["duration"] = duration_ms;
    data["subtitle"] = subtitle;
    data["title"] = title;
    data["type"] = popup_type;
    // A text that is not valid UTF-8 gets replacement characters instead of
    // aborting the popup.
    std::string text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    escape_line_separators(text);
    return text;
}

std::string prepare_script(bool dark, const std::string& size, const std::string& popup_data) {
    std::string script =
        dark ? "document.body.classList.add('dark');" : "document.body.classList.remove('dark');";
    script += " document.body.dataset.size='";
    script += popup_size_name(size);
    script += "'; showPopup(";
    script += popup_data;
    script += ")";
    return script;
}

std::string reveal_script(bool sound_on, double volume) {
    std::string script = "revealPopup(); ";
    if (sound_on) {
        script += "bubbleSound.volume=";
        script += format_volume(volume);
        script += "; bubbleSound.currentTime=0; bubbleSound.play().catch(()=>{});";
    }
    return script;
}

}  // namespace wempo
