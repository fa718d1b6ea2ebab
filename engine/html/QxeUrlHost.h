// The URL standard's host parsing for the URL parser (QxeUrlParser.h): domains, IPv4 and IPv6
// addresses, opaque hosts; and the code points and UTF-8 both read. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QxeText.h"

namespace qxe {

// The host parser on a host's code points (`special`: of a special scheme). Nothing on failure,
// with its reason in `why`; a validation error met on the way goes to `note` when it is empty.
std::optional<std::u32string> parseUrlHost(const std::u32string& in, bool special, std::string& why, std::string& note);

// A URL code point: ASCII letters, digits, "!$&'()*+,-./:;=?@_~" and non-ASCII code points but
// surrogates and non-characters.
bool urlCodePoint(char32_t c);
// A code point as messages show it: "space", "[" in quotes, or U+FDD0.
std::string urlCodePointName(char32_t c);

// UTF-8 to code points, each byte that is not UTF-8 read as U+FFFD (back: appendUtf8 of QxeText.h).
std::u32string decodeUtf8(std::string_view s);

}  // namespace qxe
