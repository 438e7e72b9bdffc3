/*
 * Checks parse_version, compare_versions and is_newer against semantic versioning: parsing is
 * strict, ordering follows precedence, and only a strictly newer version counts as an offer.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

namespace wempo::updater {
namespace {

TEST(Version, ParsesStrictSemanticVersionsOnly) {
    // Accepted forms include pre-release and build parts, hyphens inside identifiers, and a major
    // equal to the largest 64-bit unsigned value.
    const char* good[] = {"0.0.0",
                          "1.0.0",
                          "1.2.3",
                          "10.20.30",
                          "1.0.0-alpha",
                          "1.0.0-alpha.1",
                          "1.0.0-0.3.7",
                          "1.0.0-x-y-z.--",
                          "1.0.0+20130313144700",
                          "1.0.0-beta+exp.sha.5114f85",
                          "18446744073709551615.0.0"};
    for (const char* t : good) EXPECT_TRUE(parse_version(t).has_value()) << t;
    // Refused forms include leading zeros in any numeric identifier, empty identifiers or parts, a
    // leading "v", surrounding spaces, non-ASCII characters, and a major one past the 64-bit
    // unsigned maximum.
    const char* bad[] = {"",
                         "1",
                         "1.2",
                         "1.2.3.4",
                         "v1.2.3",
                         "01.2.3",
                         "1.02.3",
                         "1.2.03",
                         "1.2.3-",
                         "1.2.3+",
                         "1.2.3-01",
                         "1.2.3-a..b",
                         "1.2.3-a_b",
                         " 1.2.3",
                         "1.2.3 ",
                         "1.2.-3",
                         "a.b.c",
                         "1.2.3-é",
                         "18446744073709551616.0.0",
                         "latest"};
    for (const char* t : bad) EXPECT_FALSE(parse_version(t).has_value()) << t;
    // The pre-release part is split at dots into identifiers, while the build part is kept as the
    // raw text after "+".
    const auto v = parse_version("4.5.6-rc.2+build.7");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 4u);
    EXPECT_EQ(v->minor, 5u);
    EXPECT_EQ(v->patch, 6u);
    EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "2"}));
    EXPECT_EQ(v->build, "build.7");
}

TEST(Version, OrdersByPrecedence) {
    // Each is lower than the next.
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.1.0-0",     "1.1.0",         "1.10.0",
                               "2.0.0",       "10.0.0"};
    // Writing i + 1 < size avoids the unsigned wrap that size - 1 would need. Each adjacent pair
    // is checked in both directions, through compare_versions and through is_newer.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto a = *parse_version(ascending[i]);
        const auto b = *parse_version(ascending[i + 1]);
        EXPECT_LT(compare_versions(a, b), 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(compare_versions(b, a), 0) << ascending[i + 1] << " > " << ascending[i];
        EXPECT_TRUE(is_newer(b, a));
        EXPECT_FALSE(is_newer(a, b));
    }
}

TEST(Version, OnlyAStrictlyNewerVersionIsAnOffer) {
    struct Row {
        const char* offered;
        const char* current;
        bool offer;
    };
    // Build metadata is ignored, so 1.0.0+build.2 is not newer than 1.0.0. A pre-release ranks
    // below its release. Numeric pre-release identifiers compare as numbers, so 1.0.0-2 is below
    // 1.0.0-10.
    const Row rows[] = {
        {"1.0.0", "1.0.0", false},      {"1.0.0+build.2", "1.0.0", false}, {"0.9.9", "1.0.0", false},
        {"1.0.0-rc.1", "1.0.0", false}, {"1.0.1-rc.1", "1.0.0", true},     {"1.0.1", "1.0.0", true},
        {"1.0.0", "1.0.0-rc.1", true},  {"2.0.0", "1.99.99", true},        {"1.0.0-2", "1.0.0-10", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(is_newer(*parse_version(r.offered), *parse_version(r.current)), r.offer)
            << r.offered << " over " << r.current;
}

}  // namespace
}  // namespace wempo::updater
