// The page as browsers build it: parsed with the HTML standard's parsing algorithm (gumbo), its
// parse errors, and checks of the tree that is built against the standard's content models,
// required attributes and attribute value syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qxe {

// One finding: where (a byte offset of the text parsed), the engine's message id, the text; an
// accessibility finding also has its type, flags and category (0 and null: an error of no group).
struct ConformanceFinding {
    size_t offset;
    int32_t id;
    std::string text;
    int32_t type = 0;
    uint32_t flags = 0;
    const char* category = nullptr;
};

// A style sheet inside the page: a style element's text or a style attribute's value (its
// character references resolved), and the byte offset where it begins in the text parsed.
struct PageStyle {
    size_t offset;
    std::string text;
    bool attribute;
};

// A script inside the page: a script element's text (classic or module), an event handler
// attribute's value (a function's body) or a javascript: URL's script, and the byte offset where
// it begins in the text parsed.
struct PageScript {
    enum Kind { Classic, Module, Handler };
    size_t offset;
    std::string text;
    Kind kind;
};

struct Conformance {
    std::vector<ConformanceFinding> findings;  // in no particular order
    // Byte offset of the start tag at which the built tree first nests deeper than the limit
    // (npos: it never does); no findings are made for such a tree.
    size_t tooDeepAt = std::string_view::npos;
    // The SVG and MathML elements of the page: where their start tags are, and their names in lower
    // case, in the order of the page.
    std::vector<std::pair<size_t, std::string>> foreignTags;
    std::vector<PageStyle> styles;  // in the order of the page
    std::vector<PageScript> scripts;  // in the order of the page
    // false: the markup nests so deep, even as browsers close what they close, that it was not
    // parsed (the caller's own guard refuses it).
    bool parsed = true;
};

// Parses `utf8` and checks the tree (and, with `accessibility`, its accessibility). Linear in the
// length of the text; uses no recursion.
Conformance checkConformance(std::string_view utf8, int32_t depthLimit, bool accessibility = false);

}  // namespace qxe
