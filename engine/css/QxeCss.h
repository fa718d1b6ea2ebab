// Style sheets checked: a sheet (a .css file, a style element's text) or a style attribute's
// declarations, parsed as CSS Syntax Level 3 says (with nesting) and judged on the CSS
// CSS modules' definitions: selectors, media queries and the other at-rules' preludes, the
// order of @charset, @import, @namespace and @layer, every property's and descriptor's value.
//
// Messages come in the order of the sheet, each with the line and character (UTF-16 units, from 1)
// of the token it is about, counted from `start` (where the text begins in its page). Errors are
// what makes a browser drop or misread something; warnings what it keeps but will likely not do as
// meant (vendor prefixes, old hacks, queries that never match). At most `limit` messages.
// Work and memory are linear in the text; nothing in a sheet can exhaust the stack.
// Any thread; no shared state but the grammars, compiled once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe::css {

struct CssMessage {
    bool error = true;
    int64_t line = 1;
    int32_t column = 1;
    std::string text;  // UTF-8
    const char* category = "";  // what the message is about: "Syntax", "Selectors", "Values" ...
};

struct CssPlace {
    int64_t line = 1;
    int32_t column = 1;
};

std::vector<CssMessage> checkStyleSheet(std::string_view utf8, CssPlace start = {}, size_t limit = 100000);
std::vector<CssMessage> checkStyleAttribute(std::string_view utf8, CssPlace start = {}, size_t limit = 100000);

}  // namespace qxe::css
