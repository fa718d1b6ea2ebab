// The style sheets of a page's tree: the text of each style element (HTML's, and SVG's with text
// alone) and the value of each style attribute, with where it begins in the page's text.
// Called for each element of the walk over the tree gumbo built from `text`.
#pragma once

#include "QxeConformance.h"

#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace qxe {

void collectPageStyles(const GumboInternalNode& element, const std::string& name, std::string_view text,
                       std::vector<PageStyle>& out);

}  // namespace qxe
