/*
 * Tests the three parts of asset serving. resolve_asset_path maps a request onto a path in the
 * table, asset_content_type picks a MIME type from a path and its bytes, and with_security_policy
 * adds a Content-Security-Policy meta element to a page. Each test runs a table of cases, and each
 * failure message names the case's input.
 */
#include "shell/asset_serving.h"

#include <gtest/gtest.h>

#include <string>

namespace wempo {
namespace {

// "/guide.html" and "/guide/index.html" are both present to show which fallback wins.
// "/docs/index.html" exists only for the folder fallback.
const std::set<std::string> kPaths = {
    "/index.html",
    "/popup.html",
    "/app.js",
    "/vendor/tabler/fonts/tabler-icons.woff2",
    "/vendor/fonts/plus-jakarta-sans-700-latin.woff2",
    "/docs/index.html",
    "/guide.html",
    "/guide/index.html",
};

struct ResolveCase {
    const char* request;
    const char* served;
};

// From the cases: an empty request or "/" is served "/index.html", query and fragment are dropped,
// and a missing leading slash is added. A path not found tries ".html" and then "/index.html", and
// anything still unmatched gets "/index.html". Matching is case-sensitive and a trailing slash is
// kept. For example, "/popup" misses and "/popup.html" hits, while "?only=query" strips to "" and
// gets the index.
TEST(ResolveAssetPath, FollowsTheLookupAndItsThreeFallbacks) {
    const ResolveCase cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/popup.html", "/popup.html"},
        {"/popup", "/popup.html"},
        {"popup", "/popup.html"},
        {"/app.js?x=1", "/app.js"},
        {"/app.js#top", "/app.js"},
        {"/vendor/tabler/fonts/tabler-icons.woff2?v2.47.0", "/vendor/tabler/fonts/tabler-icons.woff2"},
        {"/vendor/tabler/fonts/tabler-icons.woff2?#iefix-v2.47.0", "/vendor/tabler/fonts/tabler-icons.woff2"},
        {"/docs", "/docs/index.html"},
        {"/guide", "/guide.html"},  // ".html" is tried before "/index.html"
        {"/missing.js", "/index.html"},
        {"/vendor/tabler/fonts/tabler-icons.eot?v2.47.0", "/index.html"},
        {"?only=query", "/index.html"},
        {"/popup.html/", "/index.html"},
        {"/POPUP.html", "/index.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_asset_path(c.request, kPaths), c.served) << c.request;
}

struct TypeCase {
    const char* path;
    // A std::string, so the binary rows can be built with an explicit length and keep every byte.
    std::string content;
    const char* type;
};

// The order shown by the cases: a ".svg" name wins over any content, then a known signature wins
// over the name, then the extension decides, and an unknown one gives application/octet-stream.
TEST(AssetContentType, SvgByNameThenSignatureThenName) {
    const TypeCase cases[] = {
        {"/assets/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
        {"/assets/odd.svg", std::string("\x89PNG\r\n\x1a\n", 8) + "data", "image/svg+xml"},
        {"/assets/wempo-logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR", "image/png"},
        {"/audio/bubble.mp3", "ID3\x04\x00rest", "audio/mpeg"},
        {"/audio/raw.mp3", std::string("\xff\xfb\x90\x64", 4), "audio/mpeg"},
        {"/vendor/fonts/dm-sans-400-latin.woff2", "wOF2\x00\x01\x00\x00", "font/woff2"},
        // A signature wins over a misleading name.
        {"/vendor/fonts/named.css", "wOF2\x00\x01", "font/woff2"},
        {"/index.html", "<!DOCTYPE html><html></html>", "text/html"},
        {"/app.js", "'use strict';", "text/javascript"},
        {"/styles.css", "body{}", "text/css"},
        {"/vendor/tabler/tabler-icons.min.css", "@charset \"UTF-8\";", "text/css"},
        {"/data.bin", "plain", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(asset_content_type(c.path, c.content), c.type) << c.path;
}

// The element goes right after the start tag of a real head, found case-insensitively and skipping
// '>' inside quoted attributes and anything in comments. With no usable head, it goes before the
// first thing that would begin the body (text, a body tag, another tag), after any doctype, or
// before an unclosed comment. In "<!--><head>", the "<!-->" counts as a complete empty comment, so
// the first "<head>" is the real one.
TEST(WithSecurityPolicy, PutsThePolicyFirstInTheHead) {
    const std::string policy = "default-src 'self'; script-src 'self'";
    const std::string element =
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; script-src 'self'\">";
    struct Case {
        const char* page;
        std::string expected;
    };
    const Case cases[] = {
        {"<!DOCTYPE html><html><head><script src=a.js></script></head></html>",
         "<!DOCTYPE html><html><head>" + element + "<script src=a.js></script></head></html>"},
        {"<html><HEAD lang=x><title>t</title></HEAD>",
         "<html><HEAD lang=x>" + element + "<title>t</title></HEAD>"},
        {"<!DOCTYPE html><p>no head</p>", "<!DOCTYPE html>" + element + "<p>no head</p>"},
        {"<p>bare</p>", element + "<p>bare</p>"},
        // The head's start tag may hold a '>' inside a quoted attribute.
        {"<html><head data-x=\"a>b\" data-y='c>d'><title>",
         "<html><head data-x=\"a>b\" data-y='c>d'>" + element + "<title>"},
        // A comment is not the head, whatever it holds.
        {"<!DOCTYPE html><!-- the <head> starts below --><html><head><title>t</title>",
         "<!DOCTYPE html><!-- the <head> starts below --><html><head>" + element + "<title>t</title>"},
        {"<!-- <head> --><!DOCTYPE html>\n<html>\n<head>\n<meta charset=utf-8>",
         "<!-- <head> --><!DOCTYPE html>\n<html>\n<head>" + element + "\n<meta charset=utf-8>"},
        {"<!--><head>--><html><head>", "<!--><head>" + element + "--><html><head>"},
        // An unclosed comment swallows the rest of the page: the policy goes before it.
        {"<html><!-- <head>", "<html>" + element + "<!-- <head>"},
        // Once the body has begun, a later head is ignored by the browser, so
        // the policy goes where the implied head is.
        {"<!doctype html><body><header>h</header><head></head>",
         "<!doctype html>" + element + "<body><header>h</header><head></head>"},
        {"<html><headline><head>", "<html>" + element + "<headline><head>"},
        {"<html>text<head>", "<html>" + element + "text<head>"},
        {"<html></html>", "<html>" + element + "</html>"},
        {"<!DOCTYPE html>", "<!DOCTYPE html>" + element},
    };
    for (const auto& c : cases) EXPECT_EQ(with_security_policy(c.page, policy), c.expected) << c.page;
}

// Both '"' and '&' are escaped, so a"b&c becomes a&quot;b&amp;c and cannot end the attribute
// early.
TEST(WithSecurityPolicy, EscapesQuotesInTheAttribute) {
    EXPECT_EQ(with_security_policy("<head>", "a\"b&c"),
              "<head><meta http-equiv=\"Content-Security-Policy\" content=\"a&quot;b&amp;c\">");
}

}  // namespace
}  // namespace wempo
