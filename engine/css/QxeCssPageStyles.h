// The style sheets of a page's tree: the text of each style element (HTML's, and SVG's with text
// alone) and the value of each style attribute, with where it begins in the page's text.
// Called for each element of the walk over the tree gumbo built from `text`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct GumboInternalNode;

namespace qxe {

// A style sheet inside the page: a style element's text or a style attribute's value (its
// character references resolved), and the byte offset where it begins in the text parsed.
struct PageStyle {
    size_t offset;
    std::string text;
    bool attribute;
};

void collectPageStyles(const GumboInternalNode& element, const std::string& name, std::string_view text,
                       std::vector<PageStyle>& out);

}  // namespace qxe
