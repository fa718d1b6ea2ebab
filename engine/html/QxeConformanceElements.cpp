// Elements of the tree and their content: content models, descendants a content forbids, table
// parts, definition lists, text foster-parented out of a table.
#include "QxeTreeCheck.h"

#include "QxeConformanceForeign.h"
#include "QxeConformanceValues.h"
#include "QxeCssPageStyles.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeValueSyntaxes.h"

#include "QxeEngine.h"
#include "QxeText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe::treecheck {

namespace {

// ---- Tables of the standard -------------------------------------------------------------------

struct Forbidden {
    const char* elements;
    const char* ancestors;
};
constexpr Forbidden ForbiddenDescendants[] = {
    {"header footer", "header footer address th"},
    {"h1 h2 h3 h4 h5 h6 hgroup article aside nav section", "address th"},
    {"address", "address"},
    {"dfn", "dfn"},
    {"progress", "progress"},
    {"meter", "meter"},
    {"label", "label"},
    {"table", "caption"},
};
// A valid custom element name: a lower-case ASCII letter first, a hyphen, and none of the names
// SVG and MathML took before custom elements existed.
bool customElementName(std::string_view n)
{
    if (n.empty() || n[0] < 'a' || n[0] > 'z' || n.find('-') == std::string_view::npos)
        return false;
    return !inWordList("annotation-xml color-profile font-face font-face-src font-face-uri font-face-format "
                       "font-face-name missing-glyph",
                       n);
}

// Interactive content, which may not be a descendant of a or button.
bool interactive(const std::string& name, const GumboElement& e)
{
    if (inWordList("a button details embed iframe label select textarea", name))
        return true;
    if (name == "input") {
        const char* type = attribute(e, "type");
        return !type || lowerAsciiCopy(type) != "hidden";
    }
    if ((name == "audio" || name == "video") && attribute(e, "controls"))
        return true;
    if ((name == "img" || name == "object") && attribute(e, "usemap"))
        return true;
    return attribute(e, "tabindex") != nullptr;
}

}  // namespace

// A table's parts in their order: a caption, column groups, a head, bodies or rows, a foot.
void Checker::tableParts(const GumboElement& table)
{
    int stage = 0;  // 1 caption, 2 colgroup, 3 thead, 4 tbody or tr, 5 tfoot
    for (unsigned i = 0; i < table.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(table.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT || inForeign(c->v.element))
            continue;
        const GumboTag tag = c->v.element.tag;
        const int part = tag == GUMBO_TAG_CAPTION ? 1 : tag == GUMBO_TAG_COLGROUP ? 2 : tag == GUMBO_TAG_THEAD ? 3
                         : tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TR ? 4 : tag == GUMBO_TAG_TFOOT ? 5 : 0;
        if (part == 0)
            continue;
        const bool repeatable = part == 2 || part == 4;
        if ((part < stage || (part == stage && !repeatable)) && c->v.element.original_tag.data)
            add(offsetOf(c->v.element), QXEMessageIdContentModel,
                "Element \"" + std::string(gumbo_normalized_tagname(tag)) +
                    "\" not allowed as child of element \"table\" in this context.");
        stage = std::max(stage, part);
    }
}

// A dl holds name-value groups either as they are (dt and dd) or each wrapped in a div, not both;
// a div group is one or more dt followed by one or more dd.
void Checker::definitionList(const GumboElement& dl)
{
    bool pairs = false, groups = false;
    const GumboElement* lastTerm = nullptr;   // the last dt, and the last dd after it
    const GumboElement* lastValue = nullptr;
    auto notAllowed = [&](const GumboElement& c, const std::string& name, const char* inside) {
        add(offsetOf(c), QXEMessageIdContentModel,
            "Element \"" + name + "\" not allowed as child of element \"" + inside + "\" in this context.");
    };
    for (unsigned i = 0; i < dl.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(dl.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT || !c->v.element.original_tag.data || inForeign(c->v.element))
            continue;
        const std::string name = nameOf(c->v.element);
        if (name == "dt" || name == "dd") {
            // A group is one or more dt followed by one or more dd.
            if (groups || (name == "dd" && !lastTerm && !lastValue))
                notAllowed(c->v.element, name, "dl");
            pairs = true;
            (name == "dt" ? lastTerm : lastValue) = &c->v.element;
            if (name == "dt")
                lastValue = nullptr;
            continue;
        }
        if (name != "div")
            continue;
        if (pairs)
            notAllowed(c->v.element, name, "dl");
        groups = true;
        bool dt = false, dd = false;
        for (unsigned k = 0; k < c->v.element.children.length; ++k) {
            const auto* g = static_cast<const GumboNode*>(c->v.element.children.data[k]);
            if (g->type != GUMBO_NODE_ELEMENT || !g->v.element.original_tag.data)
                continue;
            const std::string inner = nameOf(g->v.element);
            if (inner == "dt" && dd)
                notAllowed(g->v.element, inner, "div");
            else if (!inWordList("dt dd script template", inner))
                notAllowed(g->v.element, inner, "div");
            dt = dt || inner == "dt";
            dd = dd || inner == "dd";
        }
        for (const char* missing : {dt ? nullptr : "dt", dd ? nullptr : "dd"})
            if (missing)
                add(offsetOf(c->v.element), QXEMessageIdContentModel,
                    std::string("Element \"div\" is missing a required instance of child element \"") + missing + "\".");
    }
    if (lastTerm && !lastValue)   // said where the list ends, its end tag if it has one
        add(dl.original_end_tag.length > 0 ? size_t(dl.original_end_tag.data - text.data()) : offsetOf(*lastTerm),
            QXEMessageIdContentModel, "Element \"dl\" is missing a required instance of child element \"dd\".");
}

void Checker::element(GumboNode* node, const std::string& name)
{
    const GumboElement& e = node->v.element;
    const size_t at = offsetOf(e);
    const Open* parent = ancestor(1);
    static const std::string none;
    const std::string& parentName = parent ? parent->name : none;
    const uint32_t flags = stack.back().flags;
    const uint32_t parentFlags = parent ? parent->flags : 0;
    const bool parentIsTemplate = parentName == "template";
    auto notAllowed = [&](const std::string& inside) {
        add(at, QXEMessageIdContentModel,
            "Element \"" + name + "\" not allowed as child of element \"" + inside + "\" in this context.");
    };

    const HtmlElement* row = htmlElement(name);
    if (!row || !(row->flags & KnownElement)) {
        if (const char* advice = obsoleteElementAdvice(name))
            add(at, QXEMessageIdObsolete, "The \"" + name + "\" element is obsolete. " + advice);
        else if (!customElementName(name))
            add(at, QXEMessageIdUnknownElement, "<" + name + "> is not recognized!");
    }
    attributes(e, name, row, at);
    if (styles)
        collectPageStyles(*node, name, text, *styles);
    ruleTables.element(*node, name, at);
    if (name == "dl")
        definitionList(e);
    syntaxOfValues(e, name, at);
    if (name == "map") {
        if (const char* n = attribute(e, "name"))
            mapNames.insert(n);
    }
    for (const RequiredAttribute& r : requiredAttributes()) {
        if (name != r.element)
            continue;
        std::string listed;
        bool any = false;
        for (std::string_view rest = r.attributes; !rest.empty();) {
            const size_t blank = std::min(rest.find(' '), rest.size());
            const std::string one(rest.substr(0, blank));
            any = any || attribute(e, one.c_str());
            listed += (listed.empty() ? "\"" : ", \"") + one + "\"";
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
        if (!any)
            add(at, QXEMessageIdMissingAttribute,
                listed.find(',') == std::string::npos
                    ? "Element \"" + name + "\" is missing required attribute " + listed + "."
                    : "Element \"" + name + "\" is missing one or more of the following attributes: " + listed + ".");
    }
    if (name == "meta" && (attribute(e, "name") || attribute(e, "http-equiv")) && !attribute(e, "content"))
        add(at, QXEMessageIdMissingAttribute, "Element \"meta\" is missing required attribute \"content\".");
    if (name == "meta" && (attribute(e, "charset") ||
                           (attribute(e, "http-equiv") && lowerAsciiCopy(attribute(e, "http-equiv")) == "content-type")) &&
        at + e.original_tag.length > 1024)
        add(at, QXEMessageIdContentModel,
            "The character encoding was declared after the first 1024 bytes of the document.");
    if (name == "source" && !parentIsTemplate) {
        if (parentName == "picture" && !attribute(e, "srcset"))
            add(at, QXEMessageIdMissingAttribute, "Element \"source\" is missing required attribute \"srcset\".");
        if ((parentName == "audio" || parentName == "video") && !attribute(e, "src"))
            add(at, QXEMessageIdMissingAttribute, "Element \"source\" is missing required attribute \"src\".");
    }
    if (name == "img" && !attribute(e, "alt")) {
        // Allowed without alt: an image a figure's caption describes, or one with a title.
        bool captioned = false;
        if (parentName == "figure")
            for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
                captioned = captioned || (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_FIGCAPTION &&
                                          c->v.element.children.length > 0);
            }
        const char* title = attribute(e, "title");
        if (!captioned && !(title && *title))
            add(at, QXEMessageIdMissingAttribute, "<img> lacks \"alt\" attribute");
    }
    if (name == "title") {
        bool text = false;
        for (unsigned i = 0; i < e.children.length; ++i)
            text = text || static_cast<const GumboNode*>(e.children.data[i])->type == GUMBO_NODE_TEXT;
        if (!text)
            add(at, QXEMessageIdContentModel, "Element \"title\" must not be empty.");
    }

    // Where the element may be: its row's parents (a div only as a group of a dl), list and dl
    // children, flow content where the nearest ancestor that is not transparent takes phrasing.
    if (!parentIsTemplate && parent && !parentName.empty()) {
        // Microdata's meta may stand anywhere.
        if (row && row->parents && !(name == "meta" && attribute(e, "itemprop")) &&
            (!inWordList(row->parents, parentName) ||
             (parentName == "div" && !(ancestor(2) && ancestor(2)->name == "dl"))))
            notAllowed(parentName);
        else if ((parentFlags & ListParent) && !(flags & ListChild))
            notAllowed(parentName);
        else if (parentName == "dl" && !(flags & DlChild))
            notAllowed(parentName);
        else if (flags & FlowOnlyElement) {
            // The nearest ancestor that is not transparent decides.
            for (size_t up = 1; const Open* a = ancestor(up); ++up) {
                if (a->flags & TransparentElement)
                    continue;
                const bool headingAllowed = (a->name == "legend" || a->name == "summary") && (flags & Heading);
                if ((a->flags & PhrasingParent) && !headingAllowed &&
                    !((flags & Heading) && (a->flags & Heading)))  // the parser's error
                    notAllowed(parentName);
                break;
            }
        }
        if (flags & FirstChild)
            for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
                if (c->type != GUMBO_NODE_ELEMENT && c->type != GUMBO_NODE_TEMPLATE)
                    continue;
                if (c != node)
                    notAllowed(parentName);
                break;
            }
    }
    if (name == "figcaption" && parentName == "figure") {
        bool before = false, after = false, seen = false;
        for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
            if (c == node)
                seen = true;
            else if (c->type == GUMBO_NODE_ELEMENT || c->type == GUMBO_NODE_TEMPLATE ||
                     (c->type == GUMBO_NODE_TEXT))
                (seen ? after : before) = true;
        }
        if (before && after)
            notAllowed("figure");
        else
            for (unsigned i = 0; i < parent->node->v.element.children.length; ++i) {
                const auto* c = static_cast<const GumboNode*>(parent->node->v.element.children.data[i]);
                if (c == node)
                    break;
                if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_FIGCAPTION) {
                    notAllowed("figure");   // a second caption
                    break;
                }
            }
    }
    if (name == "main") {
        if (!attribute(e, "hidden") && ++visibleMain > 1)
            add(at, QXEMessageIdContentModel, "A document must not include more than one visible \"main\" element.");
        for (size_t up = 1; const Open* a = ancestor(up); ++up)
            if (a->flags & NoMainInside) {
                add(at, QXEMessageIdContentModel,
                    "The \"main\" element must not appear as a descendant of the \"" + a->name + "\" element.");
                break;
            }
    }
    for (const Forbidden& f : ForbiddenDescendants) {
        if (!inWordList(f.elements, name))
            continue;
        for (const auto& [open, count] : restrictingOpen)
            if (count > 0 && inWordList(f.ancestors, open)) {
                add(at, QXEMessageIdContentModel,
                    "The element \"" + name + "\" must not appear as a descendant of the \"" + open + "\" element.");
                break;
            }
    }
    if (restrictingOpen["label"] > 0 && inWordList("button meter output progress select textarea input", name) &&
        !(name == "input" && attribute(e, "type") && lowerAsciiCopy(trim(attribute(e, "type"))) == "hidden") &&
        ++labelControls > 1)
        add(at, QXEMessageIdContentModel,
            "The \"label\" element may contain at most one \"button\", \"input\", \"meter\", \"output\", \"progress\", "
            "\"select\", or \"textarea\" descendant.");
    if ((name == "meta" && attribute(e, "charset") && ++charsets > 1) || (name == "base" && ++bases > 1) ||
        (name == "title" && parentName == "head" && ++titles > 1))
        add(at, QXEMessageIdContentModel,
            name == "meta" ? std::string("A document must not include more than one \"meta\" element with a \"charset\" "
                                         "attribute.")
                           : "Element \"" + name + "\" not allowed as child of element \"head\" in this context: a "
                                                    "document has one.");
    if (name == "table")
        tableParts(e);
    if (name == "picture") {
        bool img = false;
        for (unsigned i = 0; i < e.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            if (c->type != GUMBO_NODE_ELEMENT || !c->v.element.original_tag.data)
                continue;
            const std::string child = nameOf(c->v.element);
            if (img && child != "script" && child != "template")
                add(offsetOf(c->v.element), QXEMessageIdContentModel,
                    "Element \"" + child + "\" not allowed as child of element \"picture\" in this context.");
            img = img || child == "img";
        }
        if (!img)
            add(at, QXEMessageIdContentModel, "Element \"picture\" is missing a required instance of child element \"img\".");
    }
    if (const char* needed = requiredChildren(name)) {
        bool found = false;
        for (unsigned i = 0; i < e.children.length && !found; ++i) {
            const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
            found = c->type == GUMBO_NODE_ELEMENT && !inForeign(c->v.element) && inWordList(needed, nameOf(c->v.element));
        }
        if (!found)
            add(at, QXEMessageIdContentModel,
                "Element \"" + name + "\" is missing a required instance of child element \"" +
                    std::string(needed).substr(0, std::string_view(needed).find(' ')) + "\".");
    }
    if (name == "link" && !parentIsTemplate && parentName != "head" && !attribute(e, "itemprop") &&
        !(parentName == "noscript" && ancestor(2) && ancestor(2)->name == "head")) {
        // In the body only as a link the body may hold: each of its types one of those.
        const char* rel = attribute(e, "rel");
        bool bodyOk = rel != nullptr;
        for (std::string_view rest = rel ? trim(rel) : std::string_view(); !rest.empty() && bodyOk; rest = trim(rest)) {
            size_t end = 0;
            while (end < rest.size() && !isHtmlSpace(rest[end]))
                ++end;
            bodyOk = inWordList("dns-prefetch modulepreload pingback preconnect prefetch preload stylesheet",
                                lowerAsciiCopy(rest.substr(0, end)));
            rest.remove_prefix(end);
        }
        if (!bodyOk && rel)
            notAllowed(parentName);
    }
    if (name == "area") {
        bool inMap = false;
        for (size_t up = 1; const Open* a = ancestor(up); ++up)
            inMap = inMap || a->name == "map" || a->name == "template";
        if (!inMap)
            add(at, QXEMessageIdContentModel, "The \"area\" element must have a \"map\" ancestor.");
    }
    if (name == "col" && parentName == "colgroup" && attribute(parent->node->v.element, "span"))
        notAllowed("colgroup");
    if ((interactiveA > 0 || interactiveButton > 0) && interactive(name, e)) {
        // The nearest a or button (the parser's own error covers an a in an a and a button in a button).
        for (size_t up = 1; const Open* a = ancestor(up); ++up)
            if (a->name == "a" || a->name == "button") {
                if (a->name != name)
                    add(at, QXEMessageIdContentModel,
                        "The element \"" + name + "\" must not appear as a descendant of the \"" + a->name +
                            "\" element.");
                break;
            }
    }
}

// Text written inside a table goes before it ("foster parenting"): a parse error gumbo does not
// record (it records those of elements). What the parser put before the table from inside it
// starts after the table's start tag; the walk back stops at the first sibling that does not, so
// each sibling is looked at for one table at most.
void Checker::fosterParented(const GumboVector& siblings, unsigned table)
{
    const auto* t = static_cast<const GumboNode*>(siblings.data[table]);
    const char* tableStart = t->v.element.original_tag.data;
    for (unsigned k = table; k-- > 0;) {
        const auto* n = static_cast<const GumboNode*>(siblings.data[k]);
        const char* start = n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                ? n->v.element.original_tag.data
                                : n->v.text.original_text.data;
        if (!start)
            continue;   // an element the parser made
        if (start < tableStart)
            break;
        if (n->type != GUMBO_NODE_TEXT)
            continue;
        const std::string_view v(start, n->v.text.original_text.length);
        const auto first = std::find_if_not(v.begin(), v.end(), [](char c) { return isHtmlSpace(c); });
        if (first != v.end())
            add(size_t(start - text.data()) + size_t(first - v.begin()), QXEMessageIdParseError,
                "Misplaced non-space characters inside a table.");
    }
}

}  // namespace qxe::treecheck
