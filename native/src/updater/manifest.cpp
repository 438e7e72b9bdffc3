/*
 * Reads the update manifest's JSON and decides whether it offers an update for this platform.
 * read_manifest checks the size, parses, and takes the version and the optional texts. Only for a
 * newer version does it look up the platform's entry, then check its address with is_https_url and
 * require a signature. Every fault goes through fail, so the caller gets one prefixed message and
 * nothing partial; current_platform picks the entry key at compile time.
 */
#include "updater/manifest.h"

#include <nlohmann/json.hpp>

namespace wempo::updater {
namespace {

using nlohmann::json;

// Leaves ok and newer false and the release empty, so a failed read carries only the error text.
ManifestResult fail(std::string error) {
    ManifestResult r;
    r.error = "update manifest: " + std::move(error);
    return r;
}

// An optional text member: absent or null reads as empty; another type is a fault.
bool optional_text(const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    // An absent or null member leaves `out` untouched, so the Release field keeps its empty
    // default.
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// ASCII only and independent of the locale; used just to match the scheme without regard to case.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (lower(url[i]) != scheme[i]) return false;
    // The whole address is scanned, scheme included: spaces, control characters, DEL and
    // backslashes all refuse it.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\') return false;
    const std::string_view rest = url.substr(scheme.size());
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    // No user part: "https://good.example@evil.example/" is not what it seems.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    return authority[0] != ':';
}

std::string current_platform() {
#if defined(_WIN32)
    return "windows-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-x86_64";
#endif
}

ManifestResult read_manifest(std::string_view text, std::string_view platform, const Version& current) {
    // The size is checked before parsing, so an oversized body never reaches the JSON parser.
    if (text.size() > kMaxManifestBytes)
        return fail("larger than " + std::to_string(kMaxManifestBytes) + " bytes");
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::exception&) {
        return fail("not valid JSON");
    }
    if (!doc.is_object()) return fail("not a JSON object");
    Release r;
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_string()) return fail("\"version\" missing or not a text");
    r.version_text = version->get<std::string>();
    const auto parsed = parse_version(r.version_text);
    if (!parsed) return fail("\"version\" is not a semantic version: " + r.version_text);
    r.version = *parsed;
    if (!optional_text(doc, "notes", r.notes)) return fail("\"notes\" is not a text");
    if (!optional_text(doc, "pub_date", r.pub_date)) return fail("\"pub_date\" is not a text");
    // "platforms" must be an object even when no update follows, though its entries are read only
    // for a newer version.
    const auto platforms = doc.find("platforms");
    if (platforms == doc.end() || !platforms->is_object())
        return fail("\"platforms\" missing or not an object");
    ManifestResult ok;
    ok.ok = true;
    // A release that is not newer still counts as ok: newer stays false, and url and signature
    // stay empty.
    if (!is_newer(r.version, current)) {
        ok.release = std::move(r);
        return ok;
    }
    const auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end()) return fail("no entry for platform " + std::string(platform));
    if (!entry->is_object()) return fail("the entry for " + std::string(platform) + " is not an object");
    const auto url = entry->find("url");
    const auto signature = entry->find("signature");
    if (url == entry->end() || !url->is_string()) return fail("\"url\" missing or not a text");
    // Only presence and non-emptiness are checked here; decoding the signature and checking it
    // happen later in minisign.
    if (signature == entry->end() || !signature->is_string() || signature->get<std::string>().empty())
        return fail("\"signature\" missing, empty or not a text");
    r.url = url->get<std::string>();
    if (!is_https_url(r.url)) return fail("the download address is not an https:// address");
    r.signature = signature->get<std::string>();
    ok.newer = true;
    ok.release = std::move(r);
    return ok;
}

}  // namespace wempo::updater
