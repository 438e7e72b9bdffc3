/*
 * Checks that a signature's trusted comment names exactly the release being offered.
 * check_release_signature first verifies the signature against the key through
 * verify_trusted_comment. It then passes the verified comment to check_signed_release, which
 * splits it on single spaces and requires the product name, the offered version, newer than the
 * running one, and the platform. signed_release_comment builds the same three-field text.
 */
#include "updater/signed_release.h"

#include <vector>

#include "updater/minisign.h"

namespace wempo::updater {
namespace {

// Each space ends a field, so two spaces in a row or a trailing space yield an empty field: "Wempo
// 1.2.0 x" gives four fields and fails the count below.
std::vector<std::string_view> split_spaces(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t space = s.find(' ');
        parts.push_back(s.substr(0, space));
        if (space == std::string_view::npos) return parts;
        s.remove_prefix(space + 1);
    }
}

}  // namespace

std::string signed_release_comment(std::string_view version, std::string_view platform) {
    return std::string(kSignedProduct) + " " + std::string(version) + " " + std::string(platform);
}

std::string check_signed_release(std::string_view comment, std::string_view offered_version,
                                 const Version& current, std::string_view platform) {
    const auto fields = split_spaces(comment);
    if (fields.size() != 3 || fields[0] != kSignedProduct)
        return "the signature does not name a Wempo release (its trusted comment is \"" +
               std::string(comment) + "\")";
    // Compared as text before parsing, so the two spellings must match character for character.
    if (fields[1] != offered_version)
        return "the signature is for version " + std::string(fields[1]) + ", not the offered " +
               std::string(offered_version);
    const auto signed_version = parse_version(fields[1]);
    // A version that does not parse is refused here as well.
    if (!signed_version || !is_newer(*signed_version, current))
        return "the signed version " + std::string(fields[1]) + " is not newer than the running one";
    if (fields[2] != platform)
        return "the signature is for " + std::string(fields[2]) + ", not " + std::string(platform);
    return {};
}

std::string check_release_signature(std::string_view signature_b64, std::string_view public_key_b64,
                                    std::string_view offered_version, const Version& current,
                                    std::string_view platform) {
    const VerifyResult verified = verify_trusted_comment(signature_b64, public_key_b64);
    // A failed verification returns its own error before the comment is looked at.
    if (!verified.ok) return verified.error;
    return check_signed_release(verified.trusted_comment, offered_version, current, platform);
}

}  // namespace wempo::updater
