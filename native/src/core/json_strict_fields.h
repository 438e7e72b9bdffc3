#pragma once
// Typed reads from a strict JSON tree, and the record shape rules shared by
// both data files: a record is an object of named fields or an array of the
// field values in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "core/json_strict.h"

namespace wempo {

// Each returns false and sets `error` (when given) on a value of the wrong
// kind or out of range.
bool read_u64(const JsonValue& v, std::uint64_t& out, std::string* error);
bool read_u32(const JsonValue& v, std::uint32_t& out, std::string* error);
bool read_f64(const JsonValue& v, double& out, std::string* error);
bool read_bool(const JsonValue& v, bool& out, std::string* error);
bool read_string(const JsonValue& v, std::string& out, std::string* error);

// "string \"x\"", "integer `5`", "map", ... as used in error texts.
std::string describe_json(const JsonValue& v);

// An object whose values all pass `read_one`; a repeated key keeps the later value.
template <class T, class Read>
bool read_map(const JsonValue& v, std::map<std::string, T>& out, Read read_one, std::string* error) {
    if (v.kind != JsonValue::Kind::Object) {
        if (error) *error = "invalid type: " + describe_json(v) + ", expected a map";
        return false;
    }
    out.clear();
    for (const auto& m : v.members) {
        T value{};
        if (!read_one(m.value, value, error)) return false;
        out[m.name] = std::move(value);
    }
    return true;
}

struct RecordShape {
    std::string_view name;                     // "SavedData"
    std::span<const std::string_view> fields;  // in order
    std::size_t required;                      // the first `required` fields must be present
    std::size_t min_elements;                  // least array length accepted
};

// Called once per present field with its index into `fields`.
using FieldReader = std::function<bool(std::size_t index, const JsonValue& value, std::string* error)>;

// Unknown object keys are skipped, a field named twice is refused, and a
// missing required field or an array of the wrong length rejects the record.
bool read_record(const JsonValue& v, const RecordShape& shape, const FieldReader& read, std::string* error);

}  // namespace wempo
