/*
 * Parses strict MAJOR.MINOR.PATCH[-pre][+build] text into a Version and orders two Versions by
 * precedence. parse_version cuts off the build part at the first '+', then the pre-release at the
 * first '-' of what remains, then needs exactly three numeric parts; the helpers split on dots and
 * check characters, digits and overflow. compare_versions compares the three numbers, then the
 * pre-release identifiers pairwise with compare_identifier, and never looks at build; is_newer is
 * its strict greater-than.
 */
#include "updater/version.h"

#include <limits>

namespace wempo::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
    // Rejects empty text, any non-digit and leading zeros, so "0" passes but "01" and "v1" do not.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying that n*10+d stays within uint64: at the last digit of
        // 18446744073709551616, n is 1844674407370955161 and the bound (max-6)/10 is
        // 1844674407370955160, so it fails, while a final 5 would fit exactly.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        // Empty pieces are kept, so "1..2" gives three parts with an empty middle and "" gives one
        // empty part; callers reject these.
        parts.push_back(
            s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

bool valid_identifiers(const std::vector<std::string_view>& ids) {
    for (auto id : ids) {
        if (id.empty()) return false;
        for (char c : id)
            if (!is_identifier_char(c)) return false;
    }
    return true;
}

int compare_identifier(const std::string& a, const std::string& b) {
    const bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        // Numeric identifiers have no leading zeros, so length orders them first.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        // Digit strings of equal length compare character by character in numeric order, so "10"
        // precedes "12".
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    // A numeric identifier ranks below any alphanumeric one, so "1" precedes "alpha".
    if (na != nb) return na ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version v;
    std::string_view core = text;
    // The build part is split off first, so hyphens after '+' stay in it.
    const std::size_t plus = core.find('+');
    if (plus != std::string_view::npos) {
        const std::string_view build = core.substr(plus + 1);
        if (!valid_identifiers(split_dots(build))) return std::nullopt;
        v.build = std::string(build);
        core = core.substr(0, plus);
    }
    const std::size_t dash = core.find('-');
    if (dash != std::string_view::npos) {
        const auto ids = split_dots(core.substr(dash + 1));
        if (!valid_identifiers(ids)) return std::nullopt;
        for (auto id : ids) {
            // Leading zeros are refused only in numeric pre-release identifiers; build identifiers
            // may keep them.
            if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            v.pre_release.emplace_back(id);
        }
        core = core.substr(0, dash);
    }
    const auto numbers = split_dots(core);
    if (numbers.size() != 3) return std::nullopt;
    const auto major = parse_number(numbers[0]);
    const auto minor = parse_number(numbers[1]);
    const auto patch = parse_number(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

int compare_versions(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    // A release outranks any of its pre-releases.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        if (a.pre_release.empty() && b.pre_release.empty()) return 0;
        return a.pre_release.empty() ? 1 : -1;
    }
    const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int c = compare_identifier(a.pre_release[i], b.pre_release[i]);
        if (c != 0) return c;
    }
    if (a.pre_release.size() == b.pre_release.size()) return 0;
    // All shared identifiers are equal, so the shorter list ranks lower: 1.0.0-alpha precedes
    // 1.0.0-alpha.1.
    return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

bool is_newer(const Version& offered, const Version& current) {
    // Versions that differ only in build compare equal, so this returns false for them.
    return compare_versions(offered, current) > 0;
}

}  // namespace wempo::updater
