// The release a signature names, with signatures made by the minisign tool.
#include "updater/signed_release.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "temp_folder.h"
#include "updater/minisign.h"

namespace wempo::updater {
namespace {

using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The running version for every check below. The dereference relies on "1.0.0" parsing.
const Version kCurrent = *parse_version("1.0.0");

// signed_release_comment builds "Wempo <version> <platform>" with single spaces, and
// check_signed_release accepts only that exact shape for the offered version on the given
// platform.
TEST(SignedRelease, TheCommentMustNameTheOfferedNewerReleaseOfThisPlatform) {
    EXPECT_EQ(signed_release_comment("1.2.0", "linux-x86_64"), "Wempo 1.2.0 linux-x86_64");
    struct Row {
        const char* comment;
        const char* offered;
        // An empty why means the comment is accepted; otherwise why is a fragment the error text
        // must contain.
        const char* why;  // empty: accepted
    };
    const Row rows[] = {
        {"Wempo 1.2.0 linux-x86_64", "1.2.0", ""},
        {"Wempo 1.0.1-rc.1 linux-x86_64", "1.0.1-rc.1", ""},
        // An older release offered as newer: the downgrade the binding is for.
        {"Wempo 0.9.0 linux-x86_64", "1.2.0", "is for version 0.9.0, not the offered 1.2.0"},
        {"Wempo 1.1.0 linux-x86_64", "1.2.0", "is for version 1.1.0, not the offered 1.2.0"},
        // A manifest naming the old version too gets no further.
        {"Wempo 0.9.0 linux-x86_64", "0.9.0", "not newer than the running one"},
        {"Wempo 1.0.0 linux-x86_64", "1.0.0", "not newer than the running one"},
        {"Wempo 1.0.0-rc.1 linux-x86_64", "1.0.0-rc.1", "not newer than the running one"},
        {"Wempo 1.2.0 windows-x86_64", "1.2.0", "is for windows-x86_64, not linux-x86_64"},
        {"Wempo 1.2.0 linux-aarch64", "1.2.0", "is for linux-aarch64, not linux-x86_64"},
        {"Wempo 1.2.0+build.7 linux-x86_64", "1.2.0", "is for version 1.2.0+build.7"},
        {"Wempo v1.2.0 linux-x86_64", "v1.2.0", "not newer than the running one"},
        {"Other 1.2.0 linux-x86_64", "1.2.0", "does not name a Wempo release"},
        {"wempo 1.2.0 linux-x86_64", "1.2.0", "does not name a Wempo release"},
        {"Wempo 1.2.0", "1.2.0", "does not name a Wempo release"},
        {"Wempo 1.2.0 linux-x86_64 extra", "1.2.0", "does not name a Wempo release"},
        {"Wempo  1.2.0 linux-x86_64", "1.2.0", "does not name a Wempo release"},
        {"Wempo 1.2.0 linux-x86_64 ", "1.2.0", "does not name a Wempo release"},
        {"timestamp:1765900000\tfile:wempo-1.2.0.tar.gz\thashed", "1.2.0", "does not name a Wempo release"},
        {"", "1.2.0", "does not name a Wempo release"},
    };
    // Every row is checked against a running 1.0.0 on linux-x86_64. "Wempo 1.1.0" offered as 1.2.0
    // is refused even though 1.1.0 is newer, because the signed version must equal the offered
    // one.
    for (const auto& row : rows) {
        const std::string error = check_signed_release(row.comment, row.offered, kCurrent, "linux-x86_64");
        // This compares the first character with '\0', which tests for an empty string.
        if (*row.why == '\0') {
            EXPECT_EQ(error, "") << row.comment;
        } else {
            EXPECT_NE(error.find(row.why), std::string::npos) << row.comment << ": " << error;
        }
    }
}

class SignedReleaseSignature : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture stops here if minisign is not on the PATH, since every test in it shells out
        // to the real tool.
        ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0)
            << "minisign is missing (scripts/deps.sh)";
        // -G makes a new key pair, -f overwrites any old one, and -W leaves the secret key without
        // a password, so no prompt can block the test.
        const std::string cmd =
            "minisign -G -f -W -p '" + file("k.pub") + "' -s '" + file("k.key") + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // Every sign() call signs these same bytes, so only the trusted comment differs between
        // signatures.
        write_bytes(file("artifact"), "the release's bytes");
    }
    std::string file(const char* name) { return (dir_.path() / name).string(); }
    // The public key file is base64-encoded, the form that check_release_signature and verify_file
    // take.
    std::string key() { return base64_encode(read_bytes(file("k.pub"))); }
    // -t sets the trusted comment and -x names the signature file. stdin comes from /dev/null so
    // nothing can wait for input. The result is the whole .minisig file, base64-encoded.
    std::string sign(const std::string& comment) {
        const std::string cmd = "minisign -S -s '" + file("k.key") + "' -m '" + file("artifact") + "' -x '" +
                                file("a.minisig") + "' -t '" + comment + "' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return base64_encode(read_bytes(file("a.minisig")));
    }

    TempFolder dir_;
};

TEST_F(SignedReleaseSignature, IsCheckedBeforeTheFileIsThere) {
    const std::string good = sign("Wempo 1.2.0 linux-x86_64");
    // check_release_signature takes no artifact path: it checks the signature and its trusted
    // comment before any file exists.
    EXPECT_EQ(check_release_signature(good, key(), "1.2.0", kCurrent, "linux-x86_64"), "");
    EXPECT_NE(check_release_signature(good, key(), "1.3.0", kCurrent, "linux-x86_64").find("not the offered"),
              std::string::npos);
    const std::string old = sign("Wempo 0.9.0 linux-x86_64");
    EXPECT_NE(
        check_release_signature(old, key(), "1.2.0", kCurrent, "linux-x86_64").find("is for version 0.9.0"),
        std::string::npos);
    // A comment rewritten to name the offered release breaks the global signature.
    std::string file_text;
    ASSERT_TRUE(base64_decode(old, file_text));
    const std::size_t at = file_text.find("Wempo 0.9.0");
    ASSERT_NE(at, std::string::npos);
    // The 11 characters replaced are the length of "Wempo 0.9.0", so only the version digits
    // change. The global signature covers the trusted comment, so the check must report it as
    // altered.
    file_text.replace(at, 11, "Wempo 1.2.0");
    EXPECT_NE(check_release_signature(base64_encode(file_text), key(), "1.2.0", kCurrent, "linux-x86_64")
                  .find("trusted comment has been altered"),
              std::string::npos);
    // The whole check on the file gives back the same comment.
    const VerifyResult v = verify_file(file("artifact"), good, key());
    ASSERT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.trusted_comment, "Wempo 1.2.0 linux-x86_64");
}

}  // namespace
}  // namespace wempo::updater
