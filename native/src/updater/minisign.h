#pragma once
// Minisign signature checking with libsodium. Only prehashed signatures
// ("ED": Ed25519 over the BLAKE2b-512 digest of the file) are accepted; the
// trusted comment is covered by the global signature and checked too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wempo::updater {

inline constexpr std::size_t kDigestBytes = 64;
using Digest = std::array<std::uint8_t, kDigestBytes>;

struct VerifyResult {
    bool ok = false;
    std::string error;
    std::string trusted_comment;  // of a signature that passed
};

// Streams an open file, from its start, through BLAKE2b-512. False when it
// cannot be read whole.
bool digest_descriptor(int fd, Digest& out, std::string& error);
Digest digest_bytes(std::string_view data);

// `public_key_b64` is the Base64 of a minisign public key file (comment line
// and key line); `signature_b64` the Base64 of a minisign signature file.
// The trusted comment alone (its global signature), before the file is there:
// it names the release the file must be.
VerifyResult verify_trusted_comment(std::string_view signature_b64, std::string_view public_key_b64);
VerifyResult verify_digest(const Digest& digest, std::string_view signature_b64,
                           std::string_view public_key_b64);
// The download, through the descriptor it was written through.
VerifyResult verify_descriptor(int fd, std::string_view signature_b64, std::string_view public_key_b64);
// A file of the caller's own by its name (the tests' signed files).
VerifyResult verify_file(const std::string& path, std::string_view signature_b64,
                         std::string_view public_key_b64);

// Plain Base64 (standard alphabet, padded); false on anything else. Shared
// with the tests, which wrap minisign's files the way a manifest carries them.
bool base64_decode(std::string_view text, std::string& out);
std::string base64_encode(std::string_view bytes);

}  // namespace wempo::updater
