/*
 * Reads one named argument from a command's JSON object and checks its kind. Each reader first
 * calls find_arg, which writes the missing-key text. It then tests the JSON type, building the
 * mismatch text with wrong_kind and kind_of. It returns the value, or nullopt with `error` set.
 * `error` is written only on failure, so callers must test the optional before trusting it. The
 * readers go by the type the parser stored, so how a number was written decides which reader
 * accepts it.
 */
#include "commands/args.h"

namespace wempo {

namespace {

using nlohmann::json;

// What kind of JSON value was found, in the words of the rejection text.
std::string kind_of(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::number_unsigned:
            return "an unsigned integer";
        case json::value_t::number_integer:
            return "a negative integer";
        case json::value_t::number_float:
            return "a number with a decimal point or exponent";
        case json::value_t::string:
            return "a string";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        // Covers the library's remaining value types, such as binary and discarded, which plain
        // parsed text does not produce.
        default:
            return "an unknown value";
    }
}

// The value under `key`, or null with `error` set when it is missing.
const json* find_arg(const json& args, const std::string& command, const std::string& key,
                     std::string& error) {
    // Arguments that are not an object, such as an array or null, get the same missing-key text as
    // an absent key.
    if (args.is_object()) {
        auto it = args.find(key);
        // The pointer refers into `args` and is only good while `args` stays unchanged.
        if (it != args.end()) return &*it;
    }
    error = "invalid argument `" + key + "` for command `" + command + "`: the key is missing";
    return nullptr;
}

// Overwrites `error` with found-versus-expected text. For example, -1 given as `interval` to
// set_interval reads "found a negative integer, expected an unsigned 64-bit integer".
void wrong_kind(const json& value, const std::string& command, const std::string& key, const char* expected,
                std::string& error) {
    error = "invalid argument `" + key + "` for command `" + command + "`: found " + kind_of(value) +
            ", expected " + expected;
}

}  // namespace

std::optional<std::string> read_text_arg(const json& args, const std::string& command, const std::string& key,
                                         std::string& error, std::size_t max_bytes) {
    const json* v = find_arg(args, command, key, error);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        wrong_kind(*v, command, key, "a string", error);
        return std::nullopt;
    }
    // get_ref reads the stored string in place for the size check; the copy is made only when it
    // is returned.
    const auto& text = v->get_ref<const std::string&>();
    // Counts bytes, not characters. With the default limit of 4096, a 4096-byte string passes and
    // a 4097-byte one is refused.
    if (text.size() > max_bytes) {
        error = "invalid argument `" + key + "` for command `" + command + "`: a string of " +
                std::to_string(text.size()) + " bytes, at most " + std::to_string(max_bytes) + " allowed";
        return std::nullopt;
    }
    return text;
}

std::optional<bool> read_bool_arg(const json& args, const std::string& command, const std::string& key,
                                  std::string& error) {
    const json* v = find_arg(args, command, key, error);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) {
        wrong_kind(*v, command, key, "a boolean", error);
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<std::uint64_t> read_u64_arg(const json& args, const std::string& command,
                                          const std::string& key, std::string& error) {
    const json* v = find_arg(args, command, key, error);
    if (!v) return std::nullopt;
    // The parser keeps "60" unsigned, "-1" signed and "60.0" / "1e3" floating,
    // so the type alone tells how the number was written.
    if (!v->is_number_unsigned()) {
        wrong_kind(*v, command, key, "an unsigned 64-bit integer", error);
        return std::nullopt;
    }
    return v->get<std::uint64_t>();
}

std::optional<double> read_f64_arg(const json& args, const std::string& command, const std::string& key,
                                   std::string& error) {
    const json* v = find_arg(args, command, key, error);
    if (!v) return std::nullopt;
    // is_number accepts unsigned, signed and floating values alike, so 60, -1 and 1.5 all pass. An
    // unsigned value above 2^53 can lose precision on conversion to double.
    if (!v->is_number()) {
        wrong_kind(*v, command, key, "a number", error);
        return std::nullopt;
    }
    return v->get<double>();
}

std::optional<std::vector<bool>> read_bool_list_arg(const json& args, const std::string& command,
                                                    const std::string& key, std::string& error) {
    const json* v = find_arg(args, command, key, error);
    if (!v) return std::nullopt;
    if (!v->is_array()) {
        wrong_kind(*v, command, key, "an array of booleans", error);
        return std::nullopt;
    }
    std::vector<bool> out;
    out.reserve(v->size());
    // Stops at the first non-boolean element and names its index. For example, [true, 1] fails at
    // element 1 as "an unsigned integer", and no partial list is returned.
    for (std::size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        if (!e.is_boolean()) {
            error = "invalid argument `" + key + "` for command `" + command + "`: element " +
                    std::to_string(i) + " is " + kind_of(e) + ", expected a boolean";
            return std::nullopt;
        }
        out.push_back(e.get<bool>());
    }
    return out;
}

}  // namespace wempo
