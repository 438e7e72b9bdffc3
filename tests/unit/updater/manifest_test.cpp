/*
 * Tests read_manifest and is_https_url. read_manifest parses an update manifest's JSON for one
 * platform and compares its version with the running one. A result holds ok with an error text,
 * whether the release is newer, and the release's fields. Every error begins "update manifest: ".
 * The platform entry is checked only when the release is newer, while the document's top-level
 * shape is checked either way.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

namespace wempo::updater {
namespace {

// The running version the tests compare against.
const Version kCurrent = *parse_version("1.0.0");

// The platform entry's signature strings are only compared as read, never checked. "1.2.0-rc.1" is
// still newer than 1.0.0, because its minor version is higher.
const char* const kGood = R"({
  "version": "1.2.0-rc.1",
  "notes": "Fixes and a new reminder",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "windows-x86_64": { "url": "https://updates.example/wempo-1.2.0-setup.exe", "signature": "V0lO" },
    "linux-x86_64": { "url": "https://updates.example/wempo-1.2.0.tar.gz", "signature": "TElOVVg=" }
  }
})";

TEST(Manifest, ReadsTheEntryOfThePlatform) {
    const auto r = read_manifest(kGood, "linux-x86_64", kCurrent);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.newer);
    EXPECT_EQ(r.release.version_text, "1.2.0-rc.1");
    EXPECT_EQ(r.release.version.minor, 2u);
    EXPECT_EQ(r.release.notes, "Fixes and a new reminder");
    EXPECT_EQ(r.release.pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(r.release.url, "https://updates.example/wempo-1.2.0.tar.gz");
    EXPECT_EQ(r.release.signature, "TElOVVg=");
    const auto w = read_manifest(kGood, "windows-x86_64", kCurrent);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.release.url, "https://updates.example/wempo-1.2.0-setup.exe");
    // Notes and date are optional.
    const auto bare = read_manifest(
        R"({"version":"2.0.0","platforms":{"p":{"url":"https://h/a","signature":"QQ=="}}})", "p", kCurrent);
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_EQ(bare.release.notes, "");
}

TEST(Manifest, RefusesEveryFaultWithAnError) {
    struct Row {
        std::string text;
        const char* error_part;
    };
    const std::string entry = R"("platforms":{"p":{"url":"https://h/a.tar.gz","signature":"QQ=="}})";
    // The last row is all spaces, which would also fail as JSON. Getting the size error instead
    // shows that the size is checked before parsing.
    const Row rows[] = {
        {"", "not valid JSON"},
        {"{", "not valid JSON"},
        {"<html>502 Bad Gateway</html>", "not valid JSON"},
        {"[1,2]", "not a JSON object"},
        {"{" + entry + "}", "\"version\" missing"},
        {R"({"version":1.2,)" + entry + "}", "\"version\" missing or not a text"},
        {R"({"version":"latest",)" + entry + "}", "not a semantic version: latest"},
        {R"({"version":"v1.2.0",)" + entry + "}", "not a semantic version"},
        {R"({"version":"1.2.0","notes":5,)" + entry + "}", "\"notes\" is not a text"},
        {R"({"version":"1.2.0","pub_date":[],)" + entry + "}", "\"pub_date\" is not a text"},
        {R"({"version":"1.2.0"})", "\"platforms\" missing"},
        {R"({"version":"1.2.0","platforms":{"q":{"url":"https://h/a","signature":"QQ=="}}})",
         "no entry for platform p"},
        {R"({"version":"1.2.0","platforms":{"p":"https://h/a"}})", "is not an object"},
        {R"({"version":"1.2.0","platforms":{"p":{"signature":"QQ=="}}})", "\"url\" missing"},
        {R"({"version":"1.2.0","platforms":{"p":{"url":"https://h/a"}}})", "\"signature\" missing"},
        {R"({"version":"1.2.0","platforms":{"p":{"url":"https://h/a","signature":""}}})",
         "\"signature\" missing, empty"},
        {R"({"version":"1.2.0","platforms":{"p":{"url":"http://h/a","signature":"QQ=="}}})",
         "not an https://"},
        {R"({"version":"1.2.0","platforms":{"p":{"url":"file:///etc/passwd","signature":"QQ=="}}})",
         "not an https://"},
        {std::string(kMaxManifestBytes + 1, ' '), "larger than 65536 bytes"},
    };
    for (const auto& r : rows) {
        const auto got = read_manifest(r.text, "p", kCurrent);
        EXPECT_FALSE(got.ok) << r.text.substr(0, 80);
        EXPECT_NE(got.error.find(r.error_part), std::string::npos) << got.error;
        // rfind(prefix, 0) == 0 checks that every error starts with the shared prefix.
        EXPECT_EQ(got.error.rfind("update manifest: ", 0), 0u) << got.error;
    }
}

// A release that is not newer is no offer, whatever its platform entries hold:
// they are only looked at for an offer. The document's own shape still counts.
TEST(Manifest, AReleaseThatIsNotNewerIsNoOfferWhateverItsPlatformsHold) {
    // These are a valid entry for p, an entry only for another platform, no entries, and p with an
    // http address and no signature. Each would fail if it were looked at.
    const std::string platforms[] = {
        R"("platforms":{"p":{"url":"https://h/a","signature":"QQ=="}})",
        R"("platforms":{"q":{"url":"https://h/a","signature":"QQ=="}})",
        R"("platforms":{})",
        R"("platforms":{"p":{"url":"http://h/a"}})",
    };
    // These are versions equal to, below, a pre-release of, and build metadata on the running
    // version. None is newer, so build metadata does not make "1.0.0+build.7" an offer.
    for (const char* version : {"1.0.0", "0.9.9", "1.0.0-rc.1", "1.0.0+build.7"}) {
        for (const auto& p : platforms) {
            const std::string text = std::string(R"({"version":")") + version + "\"," + p + "}";
            const auto got = read_manifest(text, "p", kCurrent);
            ASSERT_TRUE(got.ok) << text << ": " << got.error;
            EXPECT_FALSE(got.newer) << text;
            EXPECT_EQ(got.release.version_text, version);
            // The address stays empty because the entry is never read.
            EXPECT_EQ(got.release.url, "") << text;
        }
    }
    // An array for platforms fails even when no offer is made.
    const auto shapeless = read_manifest(R"({"version":"1.0.0","platforms":[]})", "p", kCurrent);
    EXPECT_FALSE(shapeless.ok);
    EXPECT_NE(shapeless.error.find("\"platforms\" missing or not an object"), std::string::npos);
    // The same entries under a newer version are looked at.
    const auto missing = read_manifest(R"({"version":"1.0.1","platforms":{"q":{}}})", "p", kCurrent);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("no entry for platform p"), std::string::npos) << missing.error;
}

TEST(Manifest, AcceptsOnlyPlainHttpsAddresses) {
    // An upper-case scheme, an IP address with a port, and a host with no path are all accepted.
    const char* good[] = {"https://updates.drovane.com/wempo/latest.json", "HTTPS://h/x",
                          "https://127.0.0.1:8443/a", "https://h"};
    for (const char* u : good) EXPECT_TRUE(is_https_url(u)) << u;
    // These are refused: a missing or empty host, a port with no host, any user part before @, a
    // space, a newline or a backslash in the address, and a leading space.
    const char* bad[] = {"",
                         "https://",
                         "http://h/a",
                         "ftp://h/a",
                         "//h/a",
                         "https:/h/a",
                         "https:///a",
                         "https://:443/a",
                         "https://user@h/a",
                         "https://good.example@evil.example/a",
                         "https://h/a b",
                         "https://h/a\n",
                         "https://h\\@evil/a",
                         " https://h/a"};
    for (const char* u : bad) EXPECT_FALSE(is_https_url(u)) << u;
}

}  // namespace
}  // namespace wempo::updater
