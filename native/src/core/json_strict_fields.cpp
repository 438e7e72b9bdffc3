/*
 * Turns values of the strict JSON tree into typed fields and whole records. Each reader checks the
 * value's kind first and then its range; on failure it stores an error text, built with
 * describe_json for a wrong kind, and returns false. The integer reads accept only all-digit
 * tokens. read_u32 goes through read_u64 and then narrows. read_f64 parses the kept token with
 * from_chars and uses token_overflows to tell too large from too small. read_record matches an
 * object's members by name, or an array's items by position, to a RecordShape's fields and passes
 * each one by index to the caller's FieldReader.
 */
#include "core/json_strict_fields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace wempo {

namespace {

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

bool type_error(std::string* error, const JsonValue& v, const char* expected) {
    set_error(error, "invalid type: " + describe_json(v) + ", expected " + expected);
    return false;
}

// Only unsigned decimal digits count, so "-1", "1.0" and "1e3" are numbers but not integers, both
// in error texts and for the integer reads.
bool is_plain_integer(const std::string& token) {
    if (token.empty()) return false;
    for (char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

// A token that from_chars found out of range: true when it is too large
// (rather than too close to zero) for a 64-bit float.
bool token_overflows(const std::string& token) {
    std::size_t i = 0;
    if (i < token.size() && token[i] == '-') ++i;
    long long digits_before_point = 0;
    long long first_nonzero = -1;  // index among all mantissa digits
    long long index = 0;
    bool after_point = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        if (token[i] == '.') {
            after_point = true;
            continue;
        }
        // Leading zeros are counted too; the position of the first nonzero digit corrects for them
        // below.
        if (!after_point) ++digits_before_point;
        if (token[i] != '0' && first_nonzero < 0) first_nonzero = index;
        ++index;
    }
    // An all-zero mantissa such as "0e99999" is zero, so it is never too large.
    if (first_nonzero < 0) return false;
    long long exponent = 0;
    bool negative = false;
    if (i < token.size()) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
        for (; i < token.size(); ++i) {
            // Digits past about a billion stop being added, so the exponent cannot overflow; an
            // exponent that size is far outside a double's range either way.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (token[i] - '0');
        }
    }
    if (negative) exponent = -exponent;
    // This is the decimal exponent of the first nonzero digit. For "12.5e400": 2 - 0 - 1 + 400 =
    // 401 > 0, so it is too large. For "0.0001e-400" the first nonzero digit is at index 4: 1 - 4
    // - 1 - 400 = -404, so it is too small.
    return digits_before_point - first_nonzero - 1 + exponent > 0;
}

}  // namespace

std::string describe_json(const JsonValue& v) {
    switch (v.kind) {
        case JsonValue::Kind::Null:
            return "null";
        case JsonValue::Kind::Boolean:
            return std::string("boolean `") + (v.boolean ? "true" : "false") + "`";
        case JsonValue::Kind::Number:
            return (is_plain_integer(v.text) ? "integer `" : "number `") + v.text + "`";
        case JsonValue::Kind::String:
            return "string \"" + v.text + "\"";
        case JsonValue::Kind::Array:
            return "sequence";
        case JsonValue::Kind::Object:
            return "map";
    }
    return "value";
}

bool read_u64(const JsonValue& v, std::uint64_t& out, std::string* error) {
    if (v.kind != JsonValue::Kind::Number || !is_plain_integer(v.text)) return type_error(error, v, "u64");
    const char* first = v.text.data();
    const char* last = first + v.text.size();
    // A token above 2^64 - 1, such as "18446744073709551616", passes the kind check but fails
    // here, so it gets a value error rather than a type error.
    auto [ptr, ec] = std::from_chars(first, last, out);
    if (ec != std::errc() || ptr != last) {
        set_error(error, "invalid value: integer `" + v.text + "`, expected u64");
        return false;
    }
    return true;
}

bool read_u32(const JsonValue& v, std::uint32_t& out, std::string* error) {
    std::uint64_t wide = 0;
    // The kind is checked here as well, so a wrong kind reports "expected u32" rather than
    // read_u64's "expected u64".
    if (v.kind != JsonValue::Kind::Number || !is_plain_integer(v.text)) return type_error(error, v, "u32");
    // read_u64 gets no error pointer, so every range failure ends with the u32 text; "4294967296"
    // reads as a u64 but is refused here.
    if (!read_u64(v, wide, nullptr) || wide > std::numeric_limits<std::uint32_t>::max()) {
        set_error(error, "invalid value: integer `" + v.text + "`, expected u32");
        return false;
    }
    out = static_cast<std::uint32_t>(wide);
    return true;
}

bool read_f64(const JsonValue& v, double& out, std::string* error) {
    if (v.kind != JsonValue::Kind::Number) return type_error(error, v, "f64");
    const char* first = v.text.data();
    const char* last = first + v.text.size();
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars reports this for both overflow and underflow, so the token itself decides which
    // one happened.
    if (ec == std::errc::result_out_of_range) {
        if (token_overflows(v.text)) {
            set_error(error, "number out of range");
            return false;
        }
        // Too close to zero to represent: it reads as zero of its sign.
        value = v.text.front() == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
        // Any other parse failure, an unconsumed tail, or a non-finite result is refused with the
        // same text.
        set_error(error, "number out of range");
        return false;
    }
    out = value;
    return true;
}

bool read_bool(const JsonValue& v, bool& out, std::string* error) {
    if (v.kind != JsonValue::Kind::Boolean) return type_error(error, v, "a boolean");
    out = v.boolean;
    return true;
}

bool read_string(const JsonValue& v, std::string& out, std::string* error) {
    if (v.kind != JsonValue::Kind::String) return type_error(error, v, "a string");
    out = v.text;
    return true;
}

bool read_record(const JsonValue& v, const RecordShape& shape, const FieldReader& read, std::string* error) {
    const std::string struct_name = "struct " + std::string(shape.name);
    if (v.kind == JsonValue::Kind::Object) {
        // Indexed in field order, so a field is caught as a duplicate even when other keys lie
        // between its two occurrences.
        std::vector<bool> seen(shape.fields.size(), false);
        for (const auto& m : v.members) {
            std::size_t index = 0;
            while (index < shape.fields.size() && shape.fields[index] != m.name) ++index;
            if (index == shape.fields.size()) continue;  // unknown key, already well-formed
            if (seen[index]) {
                set_error(error, "duplicate field `" + m.name + "`");
                return false;
            }
            seen[index] = true;
            if (!read(index, m.value, error)) return false;
        }
        // Only the leading `required` fields are checked here, so later fields may be absent from
        // an object.
        for (std::size_t i = 0; i < shape.required; ++i) {
            if (!seen[i]) {
                set_error(error, "missing field `" + std::string(shape.fields[i]) + "`");
                return false;
            }
        }
        return true;
    }
    if (v.kind == JsonValue::Kind::Array) {
        std::size_t n = v.items.size();
        // Trailing fields may be left out. With 5 fields and min_elements 3, arrays of 3, 4 or 5
        // items are read. The error text always names the full field count.
        if (n < shape.min_elements || n > shape.fields.size()) {
            set_error(error, "invalid length " + std::to_string(n) + ", expected " + struct_name + " with " +
                                 std::to_string(shape.fields.size()) + " elements");
            return false;
        }
        // Items map to field indices by position; `required` is not consulted for arrays, only
        // min_elements.
        for (std::size_t i = 0; i < n; ++i)
            if (!read(i, v.items[i], error)) return false;
        return true;
    }
    set_error(error, "invalid type: " + describe_json(v) + ", expected " + struct_name);
    return false;
}

}  // namespace wempo
