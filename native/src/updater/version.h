#pragma once
// Semantic versions as release manifests name them: MAJOR.MINOR.PATCH with an
// optional pre-release and build part. Ordered by precedence: a pre-release
// comes before its release, the build part is ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wempo::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers
    std::string build;
};

// Strict: no leading "v", no leading zeros in numbers, no empty identifiers.
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as a has lower, equal or higher precedence than b.
int compare_versions(const Version& a, const Version& b);

// True only when `offered` is strictly newer than `current`.
bool is_newer(const Version& offered, const Version& current);

}  // namespace wempo::updater
