/*
 * Checks minisign signatures with libsodium. The public key and the signature each arrive as the
 * Base64 of a whole minisign file. read_both decodes both files, splits them into lines, decodes
 * the binary lines, and insists on the "ED" algorithm and matching key ids. verify_digest then
 * checks the Ed25519 signature over the file's BLAKE2b-512 digest, and check_global checks the
 * signature over the signature bytes plus the trusted comment. verify_descriptor and verify_file
 * stream the file into that digest first, and sodium_ready starts libsodium once, when it is first
 * needed.
 */
#include "updater/minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace wempo::updater {
namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kAlgBytes = 2;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The decoded key line is a 2-byte "Ed" tag, an 8-byte key id and the 32-byte Ed25519 key, 42
// bytes in all.
struct PublicKey {
    std::array<std::uint8_t, kKeyIdBytes> key_id{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    std::string alg;
    std::array<std::uint8_t, kKeyIdBytes> key_id{};
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    std::string trusted_comment;
    std::array<std::uint8_t, crypto_sign_BYTES> global_sig{};
};

VerifyResult refuse(std::string error) {
    VerifyResult r;
    r.error = "signature: " + std::move(error);
    return r;
}

bool sodium_ready() {
    // The function-local static runs sodium_init once; a failure is remembered, so every later
    // call also returns false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Splits into lines on "\n", dropping one "\r" before it; a final newline ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b"; empty text gives no lines.
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool read_public_key(std::string_view b64, PublicKey& out, std::string& error) {
    std::string file;
    if (!base64_decode(b64, file)) return (error = "the public key is not Base64"), false;
    const auto lines = lines_of(file);
    // Exactly two lines: a trailing newline adds none, but a blank line or any extra line refuses
    // the key.
    if (lines.size() != 2 || !starts_with(lines[0], kUntrusted))
        return (error = "the public key is not a minisign public key"), false;
    std::string raw;
    // The key line must be exactly 42 bytes, and its tag "Ed"; the signature's own tag is checked
    // later in read_both.
    if (!base64_decode(lines[1], raw) || raw.size() != kAlgBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
        raw.compare(0, kAlgBytes, "Ed") != 0)
        return (error = "the public key is malformed"), false;
    std::copy_n(raw.begin() + kAlgBytes, kKeyIdBytes, out.key_id.begin());
    std::copy_n(raw.begin() + kAlgBytes + kKeyIdBytes, crypto_sign_PUBLICKEYBYTES, out.key.begin());
    return true;
}

bool read_signature(std::string_view b64, Signature& out, std::string& error) {
    std::string file;
    if (!base64_decode(b64, file) || file.empty())
        return (error = "the signature is empty or not Base64"), false;
    const auto lines = lines_of(file);
    if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
        return (error = "the signature is not a minisign signature"), false;
    std::string raw;
    if (!base64_decode(lines[1], raw) || raw.size() != kAlgBytes + kKeyIdBytes + crypto_sign_BYTES)
        return (error = "the signature is malformed"), false;
    out.alg = raw.substr(0, kAlgBytes);
    std::copy_n(raw.begin() + kAlgBytes, kKeyIdBytes, out.key_id.begin());
    std::copy_n(raw.begin() + kAlgBytes + kKeyIdBytes, crypto_sign_BYTES, out.sig.begin());
    // The comment is kept without its prefix and without a trailing "\r", which lines_of has
    // already dropped.
    out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::string global;
    if (!base64_decode(lines[3], global) || global.size() != crypto_sign_BYTES)
        return (error = "the global signature is malformed"), false;
    std::copy(global.begin(), global.end(), out.global_sig.begin());
    return true;
}

// Reads key and signature, and checks the algorithm and the key id.
VerifyResult read_both(std::string_view signature_b64, std::string_view public_key_b64, PublicKey& key,
                       Signature& sig) {
    if (!sodium_ready()) return refuse("libsodium did not start");
    std::string error;
    if (!read_public_key(public_key_b64, key, error)) return refuse(error);
    if (!read_signature(signature_b64, sig, error)) return refuse(error);
    // "Ed" marks a signature over the raw file bytes and is refused; only "ED" (over the digest)
    // goes on.
    if (sig.alg == "Ed") return refuse("legacy (not prehashed) signatures are not accepted");
    if (sig.alg != "ED") return refuse("unknown signature algorithm");
    // The key ids are compared before any cryptography, so a file signed with another key gets its
    // own clear error.
    if (sig.key_id != key.key_id) return refuse("made with another key (key id mismatch)");
    VerifyResult ok;
    ok.ok = true;
    return ok;
}

// The global signature covers the file's signature followed by the trusted comment.
VerifyResult check_global(const PublicKey& key, const Signature& sig) {
    // The signed message is the 64 signature bytes directly followed by the comment's text, with
    // no prefix and no newline.
    std::vector<unsigned char> global(sig.sig.begin(), sig.sig.end());
    global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
    if (crypto_sign_verify_detached(sig.global_sig.data(), global.data(), global.size(), key.key.data()) != 0)
        return refuse("the trusted comment has been altered");
    VerifyResult ok;
    ok.ok = true;
    ok.trusted_comment = sig.trusted_comment;
    return ok;
}

}  // namespace

bool base64_decode(std::string_view text, std::string& out) {
    // A length that is a multiple of 4 is required, so unpadded text is refused; the buffer is 3/4
    // of the input (8 characters give 6 bytes), which is enough for any valid text.
    if (!sodium_ready() || text.empty() || text.size() % 4 != 0) return false;
    std::string bin(text.size() / 4 * 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // With no characters to ignore, decoding must consume every character; trailing or stray input
    // leaves end short and fails.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin.data()), bin.size(), text.data(), text.size(),
                          nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return false;
    bin.resize(len);
    out = std::move(bin);
    return true;
}

std::string base64_encode(std::string_view bytes) {
    sodium_ready();
    // The encoded length includes a terminating zero, which is cut off below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

Digest digest_bytes(std::string_view data) {
    sodium_ready();
    Digest d{};
    // An unkeyed hash whose output length is d.size(), 64 bytes, so this is BLAKE2b-512.
    crypto_generichash(d.data(), d.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    return d;
}

bool digest_descriptor(int fd, Digest& out, std::string& error) {
    if (!sodium_ready()) return (error = "libsodium did not start"), false;
    // Rewinding is needed because a descriptor just written through sits at its end; a descriptor
    // that cannot seek fails here.
    if (lseek(fd, 0, SEEK_SET) != 0) return (error = "cannot read the downloaded file"), false;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, out.size());
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        const auto n = read(fd, buf.data(), buf.size());
        // A read cut short by a signal is retried; any other error abandons the digest.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return (error = "cannot read the downloaded file"), false;
        if (n == 0) break;
        crypto_generichash_update(&state, buf.data(), static_cast<std::size_t>(n));
    }
    crypto_generichash_final(&state, out.data(), out.size());
    return true;
}

VerifyResult verify_trusted_comment(std::string_view signature_b64, std::string_view public_key_b64) {
    PublicKey key;
    Signature sig;
    const VerifyResult r = read_both(signature_b64, public_key_b64, key, sig);
    // Only the global signature is checked, so the trusted comment can be trusted before the file
    // itself exists.
    return r.ok ? check_global(key, sig) : r;
}

VerifyResult verify_digest(const Digest& digest, std::string_view signature_b64,
                           std::string_view public_key_b64) {
    PublicKey key;
    Signature sig;
    const VerifyResult r = read_both(signature_b64, public_key_b64, key, sig);
    if (!r.ok) return r;
    // Ed25519 is verified over the 64-byte digest, not the file bytes; the global signature must
    // pass as well before ok is returned.
    if (crypto_sign_verify_detached(sig.sig.data(), digest.data(), digest.size(), key.key.data()) != 0)
        return refuse("does not match the file");
    return check_global(key, sig);
}

VerifyResult verify_descriptor(int fd, std::string_view signature_b64, std::string_view public_key_b64) {
    Digest d{};
    std::string error;
    if (!digest_descriptor(fd, d, error)) return refuse(error);
    return verify_digest(d, signature_b64, public_key_b64);
}

VerifyResult verify_file(const std::string& path, std::string_view signature_b64,
                         std::string_view public_key_b64) {
    // The descriptor is closed after verifying, whatever the result.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse("cannot open the downloaded file");
    VerifyResult r = verify_descriptor(fd, signature_b64, public_key_b64);
    close(fd);
    return r;
}

}  // namespace wempo::updater
