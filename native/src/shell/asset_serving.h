#pragma once
// How a page's request to the application's own origin is answered from the
// asset table: which entry, which content type, and the policy on HTML.
#include <set>
#include <string>
#include <string_view>

namespace wempo {

// The entry that answers `url_path` (a URL's path, possibly still carrying a
// query or fragment): the path itself, then path + ".html", path +
// "/index.html", and last "/index.html".
std::string resolve_asset_path(std::string_view url_path, const std::set<std::string>& paths);

// SVG by extension; otherwise the content's own signature when it names a
// type other than plain text; otherwise the extension.
std::string asset_content_type(std::string_view path, std::string_view content);

// Puts the content-security policy into the page's head as a policy element,
// ahead of everything the page itself carries there.
std::string with_security_policy(std::string_view html, std::string_view policy);

}  // namespace wempo
