// The HTML standard's index of elements: each element with the categories and content the checks
// of the built tree ask about, the attributes it takes besides the global ones, and the only
// parents it may have. The obsolete elements browsers still parse are rows too (their parsing
// matters); whether an element is obsolete is QxeHtmlObsolete's.
#pragma once

#include "QxeNameLists.h"

#include <cstdint>
#include <string_view>

namespace qxe {

enum HtmlElementFlag : uint32_t {
    PhrasingParent = 1u << 0,     // its content is phrasing content (legend, summary: and headings)
    FlowOnlyElement = 1u << 1,    // flow content that is not phrasing content
    TransparentElement = 1u << 2, // its content model is its parent's
    Heading = 1u << 3,            // h1 to h6, hgroup
    ListParent = 1u << 4,         // holds li
    ListChild = 1u << 5,          // may be a child of a list
    DlChild = 1u << 6,            // may be a child of dl
    NoText = 1u << 7,             // text not allowed as a child
    RawText = 1u << 8,            // its content is text, not markup
    NoMainInside = 1u << 9,       // main may not be a descendant
    VoidElement = 1u << 10,       // never has content
    NaiveRawText = 1u << 11,      // the tokenizer reads its content as text up to its end tag
    SiblingElement = 1u << 12,    // browsers close it at the next of its kind
    FirstChild = 1u << 13,        // must be its parent's first element child
    KnownElement = 1u << 14,      // an element of HTML (not merely parsed by browsers)
};

struct HtmlElement {
    const char* name;
    uint32_t flags;          // HtmlElementFlag bits
    names::AttributeSet attributes;  // besides the global ones; "*": any
    names::ElementSet parents;       // the only elements it may be a child of (not given: any its categories allow)
};

// The row of the element `name` (lower case), or null when no row has it.
const HtmlElement* htmlElement(std::string_view name);
// The flags of the element `name` (0 without a row).
uint32_t htmlElementFlags(std::string_view name);
// The children an element must hold one of (null: none asked), the one to name first.
const names::ElementSet* requiredChildren(std::string_view element);
// Whether `attribute` (lower case) is one every HTML element takes: the global attributes, the
// event handlers, data-* and aria-* names.
bool globalAttribute(std::string_view attribute);
// Whether the element `element` takes `attribute` (both lower case) by the standard's tables: a
// global attribute, or one its row names (embed takes any; an obsolete element, whose attributes
// are not judged one by one, takes none this way).
bool elementTakes(std::string_view element, std::string_view attribute);
// Whether `type` (lower case) is a state of an input's type attribute.
bool inputType(std::string_view type);
// Whether a label may name the element `name` (lower case; an input unless it is hidden). Custom
// elements may be form-associated too, which the markup does not tell.
bool labelableElement(std::string_view name);

}  // namespace qxe
