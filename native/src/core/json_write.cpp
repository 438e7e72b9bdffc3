/*
 * Builds JSON text piece by piece. append_json_string and format_json_double produce the literal
 * forms, and JsonWriter places them with commas and, in the pretty form, line breaks and
 * indentation. The writer keeps one entry count per open container, and before_value uses it to
 * choose the comma and the indent, except right after key, where the value stays on the key's
 * line. Callers must pair each begin_ with its end_ and put a key before each object value.
 */
#include "core/json_write.h"

#include <charconv>
#include <cmath>

namespace wempo {

void append_json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Taken as unsigned, bytes of 0x80 and above compare above 0x20 and are copied unchanged,
        // which keeps UTF-8 intact.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string format_json_double(double value) {
    // JSON has no form for these; zero keeps the file readable, and the
    // reader's callers treat a zero volume as unset.
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    double magnitude = std::fabs(value);
    // Plain decimals for every ordinary magnitude, an exponent only for the
    // very large and the very small, where plain digits would run long.
    bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e16);
    auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    // Given a format but no precision, to_chars writes the shortest digits that read back as the
    // same double in that form.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0.0");
    if (plain) {
        // A whole value in fixed form prints as "2"; adding ".0" makes it "2.0", so it reads back
        // as a number with a fraction part.
        if (text.find('.') == std::string::npos) text += ".0";
    } else {
        // to_chars pads the exponent to two digits ("1e-07"); keep it shortest.
        auto e = text.find('e');
        if (e != std::string::npos) {
            std::size_t digits = e + 1;
            // For example, "1e+20" becomes "1e20" and "1e-07" becomes "1e-7"; the loop always
            // keeps the final digit.
            if (text[digits] == '+') text.erase(digits, 1);
            if (text[digits] == '-') ++digits;
            while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
        }
    }
    return text;
}

void JsonWriter::new_line(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
    // A value written right after a key stays on that key's line, with no comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // A top-level value belongs to no container, so it gets no comma or line break.
    if (counts_.empty()) return;
    // The post-increment means the first entry, seen at count 0, gets no comma and each later
    // entry does.
    if (counts_.back()++ > 0) out_ += ',';
    if (form_ == JsonForm::Pretty) new_line(counts_.size());
}

void JsonWriter::begin(char bracket) {
    before_value();
    out_ += bracket;
    // The count is pushed after before_value, so the new container counts as one entry of its
    // parent.
    counts_.push_back(0);
}

void JsonWriter::end(char bracket) {
    std::size_t count = counts_.back();
    counts_.pop_back();
    // An empty container closes right after its opening bracket, as {} or []; otherwise the
    // closing bracket goes on its own line at the parent's indent.
    if (count > 0 && form_ == JsonForm::Pretty) new_line(counts_.size());
    out_ += bracket;
}

void JsonWriter::begin_object() { begin('{'); }
void JsonWriter::end_object() { end('}'); }
void JsonWriter::begin_array() { begin('['); }
void JsonWriter::end_array() { end(']'); }

void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_ += form_ == JsonForm::Pretty ? ": " : ":";
    after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
    before_value();
    append_json_string(out_, text);
}

void JsonWriter::u64(std::uint64_t value) {
    before_value();
    out_ += std::to_string(value);
}

void JsonWriter::f64(double value) {
    before_value();
    out_ += format_json_double(value);
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

}  // namespace wempo
