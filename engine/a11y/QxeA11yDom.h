// What the accessibility checks ask of an element of the built tree: its attributes, its role,
// whether it is hidden from assistive technology, whether it takes the keyboard focus.
#pragma once

#include "QxeText.h"

#include <gumbo.h>

#include <cstdlib>
#include <strings.h>
#include <string>
#include <string_view>

namespace qxe {

inline bool isElement(const GumboNode& n)
{
    return n.type == GUMBO_NODE_ELEMENT || n.type == GUMBO_NODE_TEMPLATE;
}

inline bool isHtmlElement(const GumboNode& n, GumboTag tag)
{
    return isElement(n) && n.v.element.tag == tag && n.v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// The element's name in lower case (gumbo knows no name of the newest elements, such as dialog).
inline std::string elementName(const GumboNode& n)
{
    const GumboElement& e = n.v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(e.tag);
    GumboStringPiece piece = e.original_tag;
    if (!piece.data)
        return std::string();
    gumbo_tag_from_original_text(&piece);
    return lowerAsciiCopy(std::string_view(piece.data, piece.length));
}

// The value of an attribute, null when the element has none. Names compare without ASCII case, as
// gumbo_get_attribute compares them; the first letter is compared first, since the checks ask
// each element for many attributes it mostly lacks.
inline const char* attr(const GumboNode& n, const char* name)
{
    if (!isElement(n))
        return nullptr;
    const GumboVector& all = n.v.element.attributes;
    const char first = lowerAscii(name[0]);
    for (unsigned i = 0; i < all.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(all.data[i]);
        if (lowerAscii(a->name[0]) == first && strcasecmp(a->name, name) == 0)
            return a->value;
    }
    return nullptr;
}

inline bool hasAttr(const GumboNode& n, const char* name) { return attr(n, name) != nullptr; }


// An attribute's value compared without ASCII case and surrounding spaces.
inline bool attrIs(const GumboNode& n, const char* name, std::string_view value)
{
    const char* v = attr(n, name);
    return v && lowerAsciiCopy(trim(v)) == value;
}

// The first token of the role attribute, lower case ("" without one).
inline std::string explicitRole(const GumboNode& n)
{
    const char* r = attr(n, "role");
    if (!r)
        return std::string();
    std::string_view v = trim(r);
    size_t end = 0;
    while (end < v.size() && !isHtmlSpace(v[end]))
        ++end;
    return lowerAsciiCopy(v.substr(0, end));
}

// The start tag's offset in the text parsed (implied elements: where the parser put them).
inline size_t tagOffset(const GumboNode& n, std::string_view text)
{
    const GumboElement& e = n.v.element;
    return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
}

// An inline style that takes the element out of the rendering.
inline bool styledAway(const GumboNode& n)
{
    const char* s = attr(n, "style");
    if (!s)
        return false;
    std::string v = lowerAsciiCopy(s);
    std::erase_if(v, [](char c) { return isHtmlSpace(c); });
    return v.find("display:none") != std::string::npos || v.find("visibility:hidden") != std::string::npos;
}

// Hidden from everyone, assistive technology included (the element itself, not its ancestors).
inline bool hiddenElement(const GumboNode& n)
{
    if (!isElement(n))
        return false;
    if (n.type == GUMBO_NODE_TEMPLATE)
        return true;
    switch (n.v.element.tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_HEAD: case GUMBO_TAG_TEMPLATE:
        return n.v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
    case GUMBO_TAG_INPUT:
        if (attrIs(n, "type", "hidden"))
            return true;
        break;
    default:
        break;
    }
    return hasAttr(n, "hidden") || attrIs(n, "aria-hidden", "true") || styledAway(n);
}

// The tabindex as a number, `none` when the element has no valid one.
inline long tabindexOf(const GumboNode& n, long none)
{
    const char* t = attr(n, "tabindex");
    if (!t)
        return none;
    char* end = nullptr;
    const std::string_view v = trim(t);
    const std::string s(v);
    const long value = std::strtol(s.c_str(), &end, 10);
    return s.empty() || *end ? none : value;
}

// In the page's sequential focus order (Tab reaches it).
inline bool inFocusOrder(const GumboNode& n)
{
    if (!isElement(n))
        return false;
    constexpr long NoIndex = -0x7fff;
    const long tabindex = tabindexOf(n, NoIndex);
    if (tabindex != NoIndex)
        return tabindex >= 0;
    if (n.v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    switch (n.v.element.tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_AREA:
        return hasAttr(n, "href");
    case GUMBO_TAG_BUTTON: case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA:
        return !hasAttr(n, "disabled");
    case GUMBO_TAG_INPUT:
        return !hasAttr(n, "disabled") && !attrIs(n, "type", "hidden");
    case GUMBO_TAG_IFRAME:
        return true;
    case GUMBO_TAG_AUDIO: case GUMBO_TAG_VIDEO:
        return hasAttr(n, "controls");
    case GUMBO_TAG_SUMMARY:
        return n.parent && isHtmlElement(*n.parent, GUMBO_TAG_DETAILS);
    default:
        break;
    }
    const char* editable = attr(n, "contenteditable");
    return editable && !attrIs(n, "contenteditable", "false");
}

}  // namespace qxe
