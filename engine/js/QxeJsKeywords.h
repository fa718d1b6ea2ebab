// The reserved words of scripts, the characters of names and spaces, and small text helpers. Internal to engine/js.
#pragma once

#include <string>
#include <string_view>

namespace qxe::js {

// Reserved in every script (`enum` included).
bool isKeyword(std::u16string_view name);
// Reserved in strict code besides the keywords.
bool isStrictReserved(std::u16string_view name);
std::string utf8Of(std::u16string_view s);

// Characters of the lexical grammar (QxeJsTokens.cpp).
bool isIdStart(char32_t c);
bool isIdPart(char32_t c);
bool isJsSpace(char32_t c);
inline bool isLineBreak(char32_t c) { return c == 10 || c == 13 || c == 0x2028 || c == 0x2029; }

}  // namespace qxe::js
