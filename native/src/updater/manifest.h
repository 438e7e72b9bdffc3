#pragma once
// The release manifest behind the update endpoint (latest.json):
//   { "version": "1.2.0", "notes": "...", "pub_date": "2026-12-01T00:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://...", "signature": "..." } } }
// `signature` is the Base64 of the artifact's whole minisign signature file.
#include <cstddef>
#include <string>
#include <string_view>

#include "updater/version.h"

namespace wempo::updater {

// A manifest is a few hundred bytes; anything far larger is not one.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;

struct Release {
    std::string version_text;
    Version version;
    std::string notes;
    std::string pub_date;
    std::string url;        // of this platform's artifact; only in an offer
    std::string signature;  // Base64 of its minisign signature file; only in an offer
};

struct ManifestResult {
    bool ok = false;
    bool newer = false;  // the release is newer than the running version: an offer
    Release release;
    std::string error;
};

// Reads the manifest. Its version decides: only a release newer than `current`
// is an offer, and only then is the entry of `platform` looked up, so a release
// that is not newer is "no update" whichever platforms it names. Every fault is
// an error naming what is wrong; nothing partial is returned.
ManifestResult read_manifest(std::string_view text, std::string_view platform, const Version& current);

// An absolute https:// address with a host and no blanks or control characters.
bool is_https_url(std::string_view url);

// The manifest's platform key of the running build ("linux-x86_64", "windows-x86_64").
std::string current_platform();

}  // namespace wempo::updater
