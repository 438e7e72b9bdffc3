/*
 * Strict JSON parsing into a JsonValue tree. The whole text is first checked as UTF-8, and then a
 * recursive-descent Parser reads exactly one value, keeping the first error with its byte offset.
 * Containers nested deeper than kKeptJsonDepth are still checked in full by skip_container, which
 * uses no recursion, but only their kind is kept, with contents_dropped set. Strings are decoded,
 * including escapes and surrogate pairs, to UTF-8, while numbers are checked against the grammar
 * and kept as their source text.
 */
#include "core/json_strict.h"

#include <cstdint>

namespace wempo {

namespace {

// Length of the UTF-8 sequence at `p` (1 to 4), or 0 when it is not a
// well-formed, shortest-form sequence of a scalar value.
std::size_t utf8_sequence_length(std::string_view s, std::size_t p) {
    // Callers ensure p < s.size(); the second and later bytes are only read after the length check
    // below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(p);
    // Lead bytes 0x80 to 0xC1 fall to the else branch: these are continuation bytes and the
    // overlong two-byte leads (C0 80 for NUL fails here).
    if (b0 < 0x80) return 1;
    std::size_t len;
    // lo and hi bound only the second byte; every later byte must be 0x80 to 0xBF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off at the end of the text fails before any byte past the end is read.
    if (p + len > s.size()) return 0;
    unsigned char b1 = byte(p + 1);
    if (b1 < lo || b1 > hi) return 0;
    for (std::size_t i = 2; i < len; ++i) {
        unsigned char b = byte(p + i);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return len;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    // Callers pass only scalar values up to 0x10FFFF. Example: 0x20AC is below 0x10000, so it
    // becomes E2, 0x80|((0x20AC>>6)&0x3F) = 82, and 0x80|(0x20AC&0x3F) = AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// pos_ moves forward through s_ and never back, so a failure's offset is where reading stopped.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    // One value, with optional whitespace on either side; anything after it fails.
    std::optional<JsonValue> document() {
        skip_whitespace();
        JsonValue v;
        if (!value(v, 0)) return std::nullopt;
        skip_whitespace();
        if (pos_ != s_.size()) return fail("trailing characters");
        return v;
    }

    const std::string& error() const { return error_; }

private:
    std::nullopt_t fail(const char* what) {
        // Only the first message is kept, so outer frames that also return false do not hide where
        // the parse stopped.
        if (error_.empty()) error_ = std::string(what) + " at byte " + std::to_string(pos_);
        return std::nullopt;
    }
    bool failed(const char* what) {
        fail(what);
        return false;
    }

    bool at_end() const { return pos_ >= s_.size(); }
    // Valid only when at_end() is false, and every caller checks that first.
    char peek() const { return s_[pos_]; }

    void skip_whitespace() {
        while (!at_end()) {
            char c = peek();
            // Only the four JSON whitespace characters are skipped; a form feed or a byte-order
            // mark is left to fail as a value.
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    bool literal(std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" compares unequal and fails
        // instead of reading past the end.
        if (s_.substr(pos_, word.size()) != word) return failed("invalid literal");
        pos_ += word.size();
        return true;
    }

    // depth counts the containers already open, with the top value at 0. If kKeptJsonDepth were 2,
    // in [[[1]]] the outer two arrays would be kept and the third skipped, as an Array with
    // contents_dropped.
    bool value(JsonValue& out, std::size_t depth) {
        if (at_end()) return failed("unexpected end of input");
        switch (peek()) {
            case '{':
                if (depth + 1 > kKeptJsonDepth) return skip_container(out);
                return object(out, depth + 1);
            case '[':
                if (depth + 1 > kKeptJsonDepth) return skip_container(out);
                return array(out, depth + 1);
            default:
                // Any other character goes to scalar and then number, which reports "expected
                // value".
                return scalar(out);
        }
    }

    bool scalar(JsonValue& out) {
        if (at_end()) return failed("unexpected end of input");
        switch (peek()) {
            case '"':
                out.kind = JsonValue::Kind::String;
                return string(out.text);
            case 't':
                out.kind = JsonValue::Kind::Boolean;
                out.boolean = true;
                return literal("true");
            case 'f':
                out.kind = JsonValue::Kind::Boolean;
                out.boolean = false;
                return literal("false");
            case 'n':
                out.kind = JsonValue::Kind::Null;
                return literal("null");
            default:
                // A failing literal leaves out partly set, but the whole parse then returns
                // nothing.
                out.kind = JsonValue::Kind::Number;
                return number(out.text);
        }
    }

    // Checks a container and everything inside it with a stack of its own
    // rather than the call stack, keeping only its kind: no depth can exhaust
    // the stack, and nothing this deep is ever read.
    bool skip_container(JsonValue& out) {
        // Only the kind and the dropped mark reach out; no member or item is kept.
        out.kind = peek() == '{' ? JsonValue::Kind::Object : JsonValue::Kind::Array;
        out.contents_dropped = true;
        // expect belongs to the innermost open container; after a close, the enclosing one expects
        // a comma or its own closer.
        enum class Expect { FirstOrClose, Item, CommaOrClose };
        std::vector<char> closers;
        Expect expect = Expect::FirstOrClose;
        auto open = [&] {
            closers.push_back(peek() == '{' ? '}' : ']');
            ++pos_;
            expect = Expect::FirstOrClose;
        };
        open();
        std::string scratch;
        while (!closers.empty()) {
            skip_whitespace();
            if (at_end()) return failed("unexpected end of input");
            const bool in_object = closers.back() == '}';
            char c = peek();
            if (expect == Expect::CommaOrClose) {
                if (c == ',') {
                    ++pos_;
                    expect = Expect::Item;
                } else if (c == closers.back()) {
                    ++pos_;
                    closers.pop_back();
                } else {
                    return failed(in_object ? "expected ',' or '}'" : "expected ',' or ']'");
                }
                continue;
            }
            // An immediate closer is accepted only right after an opener. After a comma, "[1,]"
            // sends ']' to scalar and fails as "expected value".
            if (expect == Expect::FirstOrClose && c == closers.back()) {
                ++pos_;
                closers.pop_back();
                expect = Expect::CommaOrClose;
                continue;
            }
            // In an object, each value is preceded by a member name and a colon, which are checked
            // and thrown away, and c is then read again for the value.
            if (in_object) {
                if (c != '"') return failed("expected member name");
                scratch.clear();
                if (!string(scratch)) return false;
                skip_whitespace();
                if (at_end() || peek() != ':') return failed("expected ':'");
                ++pos_;
                skip_whitespace();
                if (at_end()) return failed("unexpected end of input");
                c = peek();
            }
            // A nested container grows the closers stack instead of the call stack.
            if (c == '{' || c == '[') {
                open();
                continue;
            }
            // Scalars are only checked here, and the throwaway item is discarded.
            JsonValue item;
            if (!scalar(item)) return false;
            expect = Expect::CommaOrClose;
        }
        // The loop ends once the outermost closer is popped, with pos_ just past it.
        return true;
    }

    bool object(JsonValue& out, std::size_t depth) {
        out.kind = JsonValue::Kind::Object;
        ++pos_;  // '{'
        skip_whitespace();
        // An empty object is allowed only right after '{'; after a comma, '}' fails as "expected
        // member name".
        if (!at_end() && peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip_whitespace();
            if (at_end() || peek() != '"') return failed("expected member name");
            JsonMember m;
            if (!string(m.name)) return false;
            skip_whitespace();
            if (at_end() || peek() != ':') return failed("expected ':'");
            ++pos_;
            skip_whitespace();
            // The same depth is passed because it already counts this object. Members keep their
            // order, and repeated names are kept as separate members.
            if (!value(m.value, depth)) return false;
            out.members.push_back(std::move(m));
            skip_whitespace();
            if (at_end()) return failed("unexpected end of input");
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            return failed("expected ',' or '}'");
        }
    }

    bool array(JsonValue& out, std::size_t depth) {
        out.kind = JsonValue::Kind::Array;
        ++pos_;  // '['
        skip_whitespace();
        if (!at_end() && peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip_whitespace();
            JsonValue item;
            // "[1,]" fails inside value, because only the first item may be missing.
            if (!value(item, depth)) return false;
            out.items.push_back(std::move(item));
            skip_whitespace();
            if (at_end()) return failed("unexpected end of input");
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            return failed("expected ',' or ']'");
        }
    }

    bool hex4(std::uint32_t& out) {
        // Exactly four hex digits of either case; with fewer bytes left, nothing is read.
        if (pos_ + 4 > s_.size()) return failed("truncated escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_++];
            // Example: "00e9" shifts four digits in turn to give 0xE9.
            out <<= 4;
            if (c >= '0' && c <= '9') {
                out |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                out |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                out |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return failed("invalid hex escape");
            }
        }
        return true;
    }

    bool escape(std::string& out) {
        if (at_end()) return failed("unexpected end of input");
        // The backslash was already consumed by string().
        char c = s_[pos_++];
        switch (c) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return failed("invalid escape");
        }
        std::uint32_t cp;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return failed("lone trailing surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A text can only hold scalar values, so the pair must be complete.
            if (s_.substr(pos_, 2) != "\\u") return failed("lone leading surrogate");
            pos_ += 2;
            std::uint32_t low;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return failed("lone leading surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        return true;
    }

    bool string(std::string& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (at_end()) return failed("unterminated string");
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                ++pos_;
                if (!escape(out)) return false;
                continue;
            }
            // Raw bytes below 0x20 must be escaped; 0x7F is let through.
            if (c < 0x20) return failed("control character in string");
            std::size_t len = utf8_sequence_length(s_, pos_);
            if (len == 0) return failed("invalid UTF-8");
            // Other bytes are copied as whole UTF-8 sequences, unchanged.
            out.append(s_.substr(pos_, len));
            pos_ += len;
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The number is only checked against the grammar and kept as text, so its range and precision
    // are left to the reader. "-0.5e+3" passes, "01" fails on the leading zero, and "1." and "-"
    // fail.
    bool number(std::string& out) {
        std::size_t begin = pos_;
        if (!at_end() && peek() == '-') ++pos_;
        if (at_end() || !digit(peek())) return failed("expected value");
        // A zero integer part is exactly one digit.
        if (peek() == '0') {
            ++pos_;
            if (!at_end() && digit(peek())) return failed("leading zero");
        } else {
            while (!at_end() && digit(peek())) ++pos_;
        }
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (at_end() || !digit(peek())) return failed("expected digit after '.'");
            while (!at_end() && digit(peek())) ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (at_end() || !digit(peek())) return failed("expected exponent digit");
            while (!at_end() && digit(peek())) ++pos_;
        }
        // Only the matched span is kept, without the surrounding whitespace.
        out.assign(s_.substr(begin, pos_ - begin));
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

bool is_valid_utf8(std::string_view text) {
    // Empty text is valid, and p moves on by whole sequences only.
    for (std::size_t p = 0; p < text.size();) {
        std::size_t len = utf8_sequence_length(text, p);
        if (len == 0) return false;
        p += len;
    }
    return true;
}

std::optional<JsonValue> parse_strict_json(std::string_view text, std::string* error) {
    // Invalid UTF-8 anywhere (also outside strings) rejects the whole text;
    // a byte-order mark is not whitespace and fails as an unexpected value.
    if (!is_valid_utf8(text)) {
        // error may be null; a successful parse leaves it untouched.
        if (error) *error = "invalid UTF-8";
        return std::nullopt;
    }
    Parser p(text);
    auto v = p.document();
    // The Parser's message carries the byte offset of the first failure.
    if (!v && error) *error = p.error();
    return v;
}

}  // namespace wempo
