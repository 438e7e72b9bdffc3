/*
 * Serves page requests from the compiled-in asset table through three separate functions.
 * resolve_asset_path maps a URL path to an entry of the path set. asset_content_type picks a MIME
 * type from the path's extension and the entry's first bytes. with_security_policy inserts the
 * policy meta element into HTML text at an offset found by a short forward scan over the page's
 * start.
 */
#include "shell/asset_serving.h"

#include <algorithm>
#include <cctype>

namespace wempo {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view extension_of(std::string_view path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // No dot, or a last dot inside a directory name, means no extension: "/a.b/c" gives "", and
    // "/x/app.min.js" gives "js".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

// Types that a file's first bytes name; empty when they name none.
std::string sniff(std::string_view c) {
    if (starts_with(c, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts_with(c, "\xff\xd8\xff")) return "image/jpeg";
    if (starts_with(c, "GIF87a") || starts_with(c, "GIF89a")) return "image/gif";
    // The size test keeps substr(8, 4) from throwing on content under 8 bytes and from comparing a
    // cut-off tail on 8 to 11 bytes.
    if (c.size() >= 12 && starts_with(c, "RIFF") && c.substr(8, 4) == "WEBP") return "image/webp";
    if (starts_with(c, "wOF2")) return "font/woff2";
    if (starts_with(c, "wOFF")) return "font/woff";
    if (starts_with(c, "ID3")) return "audio/mpeg";
    if (c.size() >= 2 && static_cast<unsigned char>(c[0]) == 0xff &&
        (static_cast<unsigned char>(c[1]) & 0xe0) == 0xe0)
        return "audio/mpeg";
    if (starts_with(c, "OggS")) return "audio/ogg";
    // The view gets an explicit length of 4 because the signature holds NUL bytes, at which a
    // plain C-string view would stop.
    if (c.size() >= 4 && c.substr(0, 4) == std::string_view("\0\1\0\0", 4)) return "font/ttf";
    if (starts_with(c, "OTTO")) return "font/otf";
    return {};
}

std::string by_extension(std::string_view ext) {
    const std::string e = lower(ext);
    if (e == "html" || e == "htm") return "text/html";
    if (e == "js" || e == "mjs") return "text/javascript";
    if (e == "css") return "text/css";
    if (e == "json") return "application/json";
    if (e == "svg") return "image/svg+xml";
    if (e == "png") return "image/png";
    if (e == "mp3") return "audio/mpeg";
    if (e == "woff2") return "font/woff2";
    if (e == "woff") return "font/woff";
    if (e == "ttf") return "font/ttf";
    if (e == "ico") return "image/x-icon";
    if (e == "txt") return "text/plain";
    return "application/octet-stream";
}

// Where the policy element goes: right after the head's start tag. Comments,
// the doctype and the html start tag before it are stepped over; when the
// page begins its content first (any other tag, or text), the browser opens
// the head by itself, so the element goes right there.
std::size_t policy_position(std::string_view html) {
    // pos only moves past whole constructs, so inserting at any returned offset never splits one;
    // input holding only whitespace and comments returns html.size(), and the element is appended.
    std::size_t pos = 0;
    while (pos < html.size()) {
        if (std::isspace(static_cast<unsigned char>(html[pos]))) {
            ++pos;
            continue;
        }
        if (html[pos] != '<') return pos;
        const std::string_view rest = html.substr(pos);
        if (starts_with(rest, "<!--")) {
            // "<!-->" and "<!--->" are whole comments too.
            std::size_t end = std::string_view::npos;
            if (starts_with(rest.substr(4), ">"))
                end = 4;
            else if (starts_with(rest.substr(4), "->"))
                end = 5;
            else if (auto close = rest.find("-->", 4); close != std::string_view::npos)
                end = close + 2;
            // An unclosed comment swallows the rest: the element goes before it.
            if (end == std::string_view::npos) return pos;
            // end indexes the comment's closing '>' within rest: for "<!-- a -->" the "-->" is at
            // 7, end is 9, and pos advances by 10.
            pos += end + 1;
            continue;
        }
        if (starts_with(rest, "<!") || starts_with(rest, "<?")) {
            const std::size_t close = rest.find('>');
            if (close == std::string_view::npos) return pos;
            pos += close + 1;
            continue;
        }
        std::size_t name_end = 1;
        while (name_end < rest.size() && std::isalnum(static_cast<unsigned char>(rest[name_end]))) ++name_end;
        const std::string name = lower(rest.substr(1, name_end - 1));
        const bool name_ends =
            name_end < rest.size() && (rest[name_end] == '>' || rest[name_end] == '/' ||
                                       std::isspace(static_cast<unsigned char>(rest[name_end])));
        // Only a whole html or head name counts, in any case: "<HEAD>" passes, while "<header>" is
        // content and gets the element in front of it, as does "<head" at the very end.
        if ((name != "html" && name != "head") || !name_ends) return pos;
        // The end of the start tag, stepping over quoted attribute values.
        std::size_t i = name_end;
        // quote holds the open quote character, or 0 outside quotes, so the '>' in <html
        // data-x="a>b"> does not end the tag.
        char quote = 0;
        for (; i < rest.size(); ++i) {
            if (quote != 0) {
                if (rest[i] == quote) quote = 0;
            } else if (rest[i] == '"' || rest[i] == '\'') {
                quote = rest[i];
            } else if (rest[i] == '>') {
                break;
            }
        }
        if (i >= rest.size()) return pos;
        pos += i + 1;
        // After <html> the scan goes on looking for the head; after <head> the element goes right
        // behind its '>'.
        if (name == "head") return pos;
    }
    return pos;
}

}  // namespace

std::string resolve_asset_path(std::string_view url_path, const std::set<std::string>& paths) {
    auto cut = url_path.find_first_of("?#");
    std::string key(url_path.substr(0, cut));
    // An empty path or a bare "?x" means the main page; the slash is added to match the set's
    // slash-led paths, so "settings?tab=1" tries "/settings", "/settings.html" and
    // "/settings/index.html".
    if (key.empty()) key = "/index.html";
    if (key.front() != '/') key.insert(key.begin(), '/');
    for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
        if (paths.count(candidate) != 0) return candidate;
    }
    return "/index.html";
}

std::string asset_content_type(std::string_view path, std::string_view content) {
    const std::string_view ext = extension_of(path);
    // SVG is settled by extension before sniffing; for other files a recognised signature outranks
    // the extension, so "logo.png" with a JPEG signature is served as image/jpeg.
    if (lower(ext) == "svg") return "image/svg+xml";
    if (std::string sniffed = sniff(content); !sniffed.empty()) return sniffed;
    return by_extension(ext);
}

std::string with_security_policy(std::string_view html, std::string_view policy) {
    std::string escaped;
    // Escaping '"' and '&' keeps a quote from closing the double-quoted content attribute and lets
    // an ampersand read back as itself.
    for (char c : policy) {
        if (c == '"')
            escaped += "&quot;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    const std::string element = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";

    const std::size_t at = policy_position(html);
    std::string out(html);
    out.insert(at, element);
    return out;
}

}  // namespace wempo
