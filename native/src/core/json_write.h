#pragma once
// A small streaming writer for the data files' two layouts: pretty (two-space
// indent, one entry per line, {} and [] when empty, no final line break) and
// compact (no whitespace at all).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_form.h"

namespace wempo {

// Escapes only the quote, the backslash and U+0000-U+001F.
void append_json_string(std::string& out, std::string_view text);

// Shortest text that reads back as the same double, always with a decimal
// point or an exponent (0.5, 1.0, 1e-7).
std::string format_json_double(double value);

class JsonWriter {
public:
    explicit JsonWriter(JsonForm form) : form_(form) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    void string(std::string_view text);
    void u64(std::uint64_t value);
    void f64(double value);
    void boolean(bool value);

    std::string take() { return std::move(out_); }

private:
    void before_value();
    void begin(char bracket);
    void end(char bracket);
    void new_line(std::size_t depth);

    JsonForm form_;
    std::string out_;
    std::vector<std::size_t> counts_;  // entries written per open container
    bool after_key_ = false;
};

}  // namespace wempo
