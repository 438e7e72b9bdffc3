#pragma once
// A strict JSON reader for the data files. Unlike general-purpose parsers it
// rejects a byte-order mark, invalid UTF-8 and lone surrogate escapes, keeps
// every member of an object in document order (repeated names included) and
// keeps each number as its source token, so callers decide how a number may
// be written.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wempo {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // the string's content, or the number's token
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;
    // A container nested deeper than kKeptJsonDepth: checked in full, but
    // kept without its items or members.
    bool contents_dropped = false;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// Containers deeper than this are checked without recursion and kept empty.
// The records of our files are read no deeper than four levels, so only
// values that a reader skips are ever cut; any depth is accepted.
inline constexpr std::size_t kKeptJsonDepth = 64;

// One value with only space, tab, CR and LF around it; none on any fault.
std::optional<JsonValue> parse_strict_json(std::string_view text, std::string* error = nullptr);

bool is_valid_utf8(std::string_view text);

}  // namespace wempo
