#pragma once
// What a release's signature says it is. The manifest itself is not signed,
// so whoever answers for the endpoint could offer an older, validly signed
// artifact as a newer one; the minisign trusted comment is signed (by the
// global signature), so it binds each artifact to its release:
//
//     Wempo <version> <platform>        e.g. "Wempo 1.2.0 linux-x86_64"
//
// exactly these three fields, one space apart (minisign -t "...").
#include <string>
#include <string_view>

#include "updater/version.h"

namespace wempo::updater {

inline constexpr std::string_view kSignedProduct = "Wempo";

// The trusted comment a release of `version` for `platform` is signed with.
std::string signed_release_comment(std::string_view version, std::string_view platform);

// Empty when `comment` names this product, exactly `offered_version` and
// `platform`, and that version is newer than `current`; else why not.
std::string check_signed_release(std::string_view comment, std::string_view offered_version,
                                 const Version& current, std::string_view platform);

// Both checks on a signature before anything is downloaded: its trusted
// comment is verified with the key and must name the offered release.
std::string check_release_signature(std::string_view signature_b64, std::string_view public_key_b64,
                                    std::string_view offered_version, const Version& current,
                                    std::string_view platform);

}  // namespace wempo::updater
