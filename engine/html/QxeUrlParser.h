// URLs as the URL standard's basic URL parser reads them, for the conformance checks: a URL
// either parses (against a base, or none) or fails, and on the way the parser meets its
// validation errors (an illegal code point in a component, a bad percent-encoding, a special
// scheme without "//", a host that is no domain, IPv4 or IPv6 address, a port that is no number
// of 16 bits). Input is UTF-8 (a byte that is not UTF-8 reads as U+FFFD). Pure functions, any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// A parsed URL: what a later relative URL takes from it as its base. Components are kept as read
// (not percent-encoded), which is all a check needs.
struct ParsedUrl {
    std::string scheme;  // lower case, without ":"
    std::string username, password;
    std::optional<std::string> host;
    int port = -1;  // -1: none
    bool opaquePath = false;
    std::vector<std::string> path;  // the opaque path, when opaquePath, is path[0]
    std::optional<std::string> query, fragment;
    bool special() const;
};

struct UrlParse {
    bool failed = false;
    // Why the URL failed or, when it parsed, its first validation error (empty: a valid URL).
    std::string fault;
    ParsedUrl url;
};

// Parses `input` (trimmed of nothing: leading and trailing C0 controls and spaces are validation
// errors) against `base` (nullptr: none).
UrlParse parseUrl(std::string_view input, const ParsedUrl* base);

// The URL as one string, its components as they were read (a link resolved against its base: the
// link checker fetches it, the tools write it).
std::string serializeUrl(const ParsedUrl& url);

// Why an attribute's URL (ASCII whitespace around it already trimmed) is no valid URL string,
// relative URLs taken against a page of an http(s) site; empty when it is valid. Scripts in
// "javascript:" URLs are left to the script's own syntax.
std::string urlValueFault(std::string_view url);

}  // namespace qxe
