// SVG and MathML inside an HTML page keep their own elements, attributes and content models (SVG 2,
// MathML): the checks of the built tree for an element of either namespace.
#pragma once

#include "QxeConformance.h"

#include <gumbo.h>

#include <string_view>
#include <vector>

namespace qxe {

// Checks an SVG or MathML element of the tree built from `text`: its attributes, whether its
// name is one of its language's, its children and, for a few elements, its parent. Findings at
// `at`, the element's start tag, or at the text or child at fault.
void checkForeignElement(const GumboNode& node, std::string_view text, size_t at, std::vector<ConformanceFinding>& out);

}  // namespace qxe
