// Conditions on one attribute that its value's syntax row cannot say: the obsolete features the
// HTML standard still allows, which a checker must warn of (an a's name, an img's border of "0",
// a script's language="JavaScript", charset="utf-8" and type="text/javascript", a style's
// type="text/css"); xml:lang beside lang; xmlns on HTML elements; integrity metadata. Pure
// functions, any thread.
#pragma once

#include "QxeHtmlRules.h"

#include <gumbo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct AttributeFinding {
    int32_t id;  // QXEMessageId...
    std::string text;
    HtmlRule rule = HtmlRule::Count;  // the row that gives its rule and id, if any
};

// The findings of `attribute` (lower case) with `value` on the HTML element `e` named `element`.
std::vector<AttributeFinding> attributeConditions(const GumboElement& e, std::string_view element,
                                                  std::string_view attribute, std::string_view value);

// Whether the space-separated `list` holds `word` (lower case), ASCII case ignored.
bool containsToken(std::string_view list, std::string_view word);

}  // namespace qxe
