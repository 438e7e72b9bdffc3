// Signatures made at test time by the minisign tool itself, so the format is
// checked against the real thing rather than against our own reading of it.
#include "updater/minisign.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;

using testing::read_bytes;

void write_all(const fs::path& p, const std::string& bytes) {
    // Truncates, so each write replaces the artifact whole. The tests use it to alter the file and
    // put it back.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class Minisign : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wempo-minisign-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The tests need the minisign tool on the PATH, and stop here without it.
        ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0)
            << "minisign is missing (scripts/deps.sh)";
        make_key("a");
        make_key("b");
        artifact_ = dir_ / "wempo.tar.gz";
        std::string bytes;
        // 300000 fixed bytes, the same on every run, so each flipped byte and each cut below lands
        // on known data.
        for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 7919) & 0xff));
        write_all(artifact_, bytes);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void make_key(const std::string& name) {
        // -G makes a key pair, -f overwrites an existing one and -W leaves the secret key without
        // a password, so no prompt can block the test.
        const std::string cmd = "minisign -G -f -W -p '" + (dir_ / (name + ".pub")).string() + "' -s '" +
                                (dir_ / (name + ".key")).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The key as the build carries it: Base64 of the whole public key file.
    std::string key_b64(const std::string& name) { return base64_encode(read_bytes(dir_ / (name + ".pub"))); }

    // Signs the artifact and returns the signature file's text.
    std::string sign(const std::string& key, const std::string& extra = "") {
        const fs::path sig = dir_ / "out.minisig";
        // extra takes flags such as -l, for a legacy signature. -t sets the trusted comment, and
        // stdin from /dev/null keeps minisign from waiting for input.
        const std::string cmd = "minisign -S " + extra + " -s '" + (dir_ / (key + ".key")).string() +
                                "' -m '" + artifact_.string() + "' -x '" + sig.string() +
                                "' -t 'wempo 1.2.0' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return read_bytes(sig);
    }

    VerifyResult verify(const std::string& sig_text, const std::string& key = "a") {
        // Both the signature text and the key are passed as Base64, as the build carries them.
        return verify_file(artifact_.string(), base64_encode(sig_text), key_b64(key));
    }

    fs::path dir_;
    fs::path artifact_;
};

TEST_F(Minisign, APrehashedSignatureFromTheTrustedKeyPasses) {
    const std::string sig = sign("a");
    const auto r = verify(sig);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trusted_comment, "wempo 1.2.0");
    // The same check on a digest computed elsewhere (as a download streams it).
    EXPECT_TRUE(verify_digest(digest_bytes(read_bytes(artifact_)), base64_encode(sig), key_b64("a")).ok);
    // Line ends written on Windows read the same.
    std::string crlf;
    // Puts a carriage return before every newline.
    for (char c : sig) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_TRUE(verify(crlf).ok);
}

TEST_F(Minisign, OneFlippedByteInTheFileIsRefused) {
    const std::string sig = sign("a");
    // Flips the first, middle and last bytes one at a time, and restores each before the next.
    for (std::size_t at : {std::size_t{0}, std::size_t{150000}, std::size_t{299999}}) {
        std::string bytes = read_bytes(artifact_);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        write_all(artifact_, bytes);
        const auto r = verify(sig);
        EXPECT_FALSE(r.ok) << at;
        EXPECT_NE(r.error.find("does not match the file"), std::string::npos) << r.error;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        write_all(artifact_, bytes);
    }
    // Cut short or grown by one byte.
    std::string bytes = read_bytes(artifact_);
    // Dropping the last byte and adding one byte both fail. The final check passes again, which
    // shows the restore was exact.
    write_all(artifact_, bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(verify(sig).ok);
    write_all(artifact_, bytes + "x");
    EXPECT_FALSE(verify(sig).ok);
    write_all(artifact_, bytes);
    EXPECT_TRUE(verify(sig).ok);
}

TEST_F(Minisign, AnotherKeyOrALegacySignatureIsRefused) {
    auto r = verify(sign("b"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("key id mismatch"), std::string::npos) << r.error;
    r = verify(sign("a", "-l"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("legacy"), std::string::npos) << r.error;

    // Key b's key line with key a's id: the id matches, the key does not.
    const std::string a_pub = read_bytes(dir_ / "a.pub"), b_pub = read_bytes(dir_ / "b.pub");
    std::string a_raw, b_raw;
    ASSERT_TRUE(base64_decode(a_pub.substr(a_pub.find('\n') + 1, 56), a_raw));
    ASSERT_TRUE(base64_decode(b_pub.substr(b_pub.find('\n') + 1, 56), b_raw));
    // A decoded minisign key is 2 bytes of algorithm, 8 bytes of key id and 32 bytes of key, so 56
    // Base64 characters make 42 bytes. This keeps b's algorithm and key bytes with a's id, so the
    // id check passes and the signature check must fail.
    const std::string forged = b_raw.substr(0, 2) + a_raw.substr(2, 8) + b_raw.substr(10);
    const std::string forged_pub = "untrusted comment: forged\n" + base64_encode(forged) + "\n";
    r = verify_file(artifact_.string(), base64_encode(sign("a")), base64_encode(forged_pub));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("does not match the file"), std::string::npos) << r.error;
}

TEST_F(Minisign, AnAlteredTrustedCommentIsRefused) {
    const std::string sig = sign("a");
    // A new version, one trailing space and an empty comment each break the global signature.
    for (const char* changed : {"wempo 9.9.9", "wempo 1.2.0 ", ""}) {
        std::string altered = sig;
        const std::string from = "trusted comment: wempo 1.2.0";
        altered.replace(altered.find(from), from.size(), std::string("trusted comment: ") + changed);
        const auto r = verify(altered);
        EXPECT_FALSE(r.ok) << changed;
        EXPECT_NE(r.error.find("trusted comment has been altered"), std::string::npos) << r.error;
    }
}

TEST_F(Minisign, MalformedSignaturesAndKeysAreRefused) {
    const std::string sig = sign("a");
    // line2 is where the second line, the signature line, starts.
    const std::size_t line2 = sig.find('\n') + 1;
    const std::string sig_line = sig.substr(line2, sig.find('\n', line2) - line2);
    std::string truncated_line = sig;
    // 96 characters is too short a signature line. The line of '!' below keeps the length but is
    // not Base64.
    truncated_line.replace(line2, sig_line.size(), sig_line.substr(0, 96));
    std::string garbage_line = sig;
    garbage_line.replace(line2, sig_line.size(), std::string(sig_line.size(), '!'));
    // The signature text ends with a newline, so searching from size - 2 finds the newline before
    // the last line. Keeping up to it drops the global signature line.
    std::string no_global = sig.substr(0, sig.rfind('\n', sig.size() - 2) + 1);
    struct Row {
        std::string signature_b64;
        const char* why;
    };
    // 40 Base64 characters, a multiple of four, decode into too little to be a signature. 41
    // characters is not a valid Base64 length, so it fails earlier.
    const Row sigs[] = {
        {"", "empty"},
        {base64_encode(""), "empty"},
        {"not base64 at all!", "empty or not Base64"},
        {base64_encode("garbage\x01\x02\x03"), "not a minisign signature"},
        {base64_encode(sig.substr(0, sig.size() / 2)), "not a minisign signature"},
        {base64_encode(no_global), "not a minisign signature"},
        {base64_encode(truncated_line), "signature is malformed"},
        {base64_encode(garbage_line), "signature is malformed"},
        {base64_encode(sig.substr(0, sig.size() - 10) + "\n"), "global signature is malformed"},
        {base64_encode(sig).substr(0, 40), "not a minisign signature"},
        {base64_encode(sig).substr(0, 41), "empty or not Base64"},
    };
    for (const auto& s : sigs) {
        const auto r = verify_file(artifact_.string(), s.signature_b64, key_b64("a"));
        EXPECT_FALSE(r.ok) << s.why;
        EXPECT_NE(r.error.find(s.why), std::string::npos) << s.why << ": " << r.error;
    }
    const std::string pub = read_bytes(dir_ / "a.pub");
    // The last row replaces the first three characters of the key line, so its leading bytes
    // differ while its length stays the same.
    const Row keys[] = {
        {"", "public key is not Base64"},
        {base64_encode("RWQ9T9oD1n2a+WSoJWgsbvvB9xYiQw9l5J9SzlqH20mDtTNxp/asuMwH"),
         "not a minisign public key"},
        {base64_encode(pub.substr(0, pub.size() - 9) + "\n"), "public key is malformed"},
        {base64_encode("untrusted comment: x\nRUQ" + pub.substr(pub.find('\n') + 4)),
         "public key is malformed"},
    };
    for (const auto& k : keys) {
        const auto r = verify_file(artifact_.string(), base64_encode(sig), k.signature_b64);
        EXPECT_FALSE(r.ok) << k.why;
        EXPECT_NE(r.error.find(k.why), std::string::npos) << r.error;
    }
    // A file that is not there.
    EXPECT_FALSE(verify_file((dir_ / "missing").string(), base64_encode(sig), key_b64("a")).ok);
}

}  // namespace
}  // namespace wempo::updater
