// What a page says of itself, from the tree browsers build.
#include "QxePageFacts.h"

#include "QxeCssReferences.h"
#include "QxeRecords.h"
#include "QxeSourceText.h"
#include "QxeText.h"
#include "QxeTreeCheck.h"
#include "qxeapi.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace qxe {

namespace {

using treecheck::attribute;
using treecheck::nameOf;

bool noAbsoluteAddress(std::string_view link)
{
    const std::string_view t = trim(link);
    for (const char* scheme : {"mailto:", "javascript:", "tel:", "data:", "about:"})
        if (istartsWith(t, scheme))
            return true;
    return false;
}

// A list of tokens ("external nofollow") holds `token`, compared without regard to ASCII case.
bool hasToken(const char* list, std::string_view token)
{
    if (!list)
        return false;
    const std::string_view v(list);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    for (size_t i = 0; i < v.size();) {
        while (i < v.size() && space(v[i]))
            ++i;
        const size_t start = i;
        while (i < v.size() && !space(v[i]))
            ++i;
        if (i > start && iequals(v.substr(start, i - start), token))
            return true;
    }
    return false;
}

// The addresses of an image candidate list, as browsers split it: a run without spaces is the
// address (commas at its end close the candidate), then descriptors up to a comma outside
// parentheses ("1x", "480w", a future "(...)").
std::vector<std::string> srcsetAddresses(std::string_view v)
{
    std::vector<std::string> out;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && (space(v[i]) || v[i] == ','))
            ++i;
        const size_t start = i;
        while (i < v.size() && !space(v[i]))
            ++i;
        std::string_view address = v.substr(start, i - start);
        if (address.empty())
            break;
        if (address.back() == ',') {
            while (!address.empty() && address.back() == ',')
                address.remove_suffix(1);
        } else {
            for (int depth = 0; i < v.size() && (v[i] != ',' || depth > 0); ++i)
                depth += v[i] == '(' ? 1 : v[i] == ')' && depth > 0 ? -1 : 0;
        }
        if (!address.empty())
            out.emplace_back(address);
    }
    return out;
}

// An address attribute's value as the link lists give it: the spaces around it left out (browsers
// strip them), line breaks dropped, a backslash read as
// the slash browsers take it for, and spaces, controls, angle brackets and non-ASCII bytes
// percent-encoded (the lists and reports show the address on one line).
std::string linkAddress(std::string_view v)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(v.size());
    for (const char ch : trim(v)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n' || c == '\r')
            continue;
        if (c == '\\')
            out += '/';
        else if (c > 0x7E || c <= 0x20 || c == '<' || c == '>')
            (out += '%', out += hex[c >> 4]) += hex[c & 0xF];
        else
            out += ch;
    }
    return out;
}

// The text children of an element, as the parser holds them (a title's, a style sheet's).
std::string childText(const GumboElement& e)
{
    std::string out;
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE || c->type == GUMBO_NODE_CDATA)
            out += c->v.text.text;
    }
    return out;
}

struct Gatherer {
    std::string_view text;
    PageFacts& out;
    int previousHeading = 0;

    size_t offsetOf(const GumboElement& e) const
    {
        return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
    }

    void link(const GumboElement& e, size_t at, const char* attributeName, const char* type, uint32_t flags)
    {
        if (const char* v = attribute(e, attributeName))
            linkValue(e, at, linkAddress(v), type, flags);
    }
    void linkValue(const GumboElement& e, size_t at, std::string value, const char* type, uint32_t flags)
    {
        if (noAbsoluteAddress(value))
            flags |= QXELinkNoAddress;
        const char* mediaType = attribute(e, "type");
        out.links.push_back({std::move(value), type, mediaType ? mediaType : "", at, flags});
    }
    void srcsetLinks(const GumboElement& e, size_t at);
    void sheetLinks(std::string_view css, size_t at);
    void styleSheetLinks(const GumboElement& e, size_t at);
    void elementLinks(const GumboElement& e, size_t at, const std::string& name, GumboTag parent);
    void headFacts(const GumboElement& e);
    void heading(const GumboElement& e, size_t at);
    void outline(const GumboElement& e, const std::string& name, int depth, bool authored);
    void element(const GumboNode& node, int depth, GumboTag parent);
    void walk(const GumboNode& document);
};

// Every image a srcset offers is fetched by some browser: each is a link of its own, but an address
// the element names already (its src, an earlier candidate) only once.
void Gatherer::srcsetLinks(const GumboElement& e, size_t at)
{
    const char* srcset = attribute(e, "srcset");
    if (!srcset)
        return;
    std::vector<std::string> seen;
    if (const char* src = attribute(e, "src"))
        seen.emplace_back(trim(std::string_view(src)));
    for (std::string& address : srcsetAddresses(srcset)) {
        if (std::find(seen.begin(), seen.end(), address) != seen.end())
            continue;
        linkValue(e, at, address, "srcset", QXELinkImage);
        seen.push_back(std::move(address));
    }
}

void Gatherer::sheetLinks(std::string_view css, size_t at)
{
    const std::u16string sheet = fromUtf8(css);
    for (const CssReference& ref : cssReferences(sheet))
        out.links.push_back({toUtf8(ref.url), ref.import ? "@import" : "url()", "", at,
                             ref.import ? uint32_t(QXELinkStyleSheet) : 0u, lineAt(sheet, ref.offset, 1) - 1});
}

// A style sheet's references go as the page's own: those of a style attribute at its element's
// line, those of a style element at their lines.
void Gatherer::styleSheetLinks(const GumboElement& e, size_t at)
{
    if (const char* style = attribute(e, "style"))
        sheetLinks(style, at);
    if (e.tag != GUMBO_TAG_STYLE)
        return;
    const auto* first = e.children.length ? static_cast<const GumboNode*>(e.children.data[0]) : nullptr;
    const bool placed = first && first->type != GUMBO_NODE_ELEMENT && first->v.text.original_text.data;
    sheetLinks(childText(e), placed ? size_t(first->v.text.original_text.data - text.data()) : at);
}

// The addresses an element names, by what they are (images, scripts, media, frames, forms).
void Gatherer::elementLinks(const GumboElement& e, size_t at, const std::string& name, GumboTag parent)
{
    const char* n = name.c_str();
    switch (e.tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_FORM:
        link(e, at, e.tag == GUMBO_TAG_FORM ? "action" : "href", n,
             hasToken(attribute(e, "rel"), "nofollow") ? uint32_t(QXELinkMarked) : 0);
        break;
    case GUMBO_TAG_LINK: {
        const char* relValue = attribute(e, "rel");
        const std::u16string rel = lowerAsciiCopy(collapseSpaces(fromUtf8(relValue ? relValue : "")));
        link(e, at, "href", rel.empty() ? "link" : toUtf8(rel).c_str(),
             hasToken(relValue, "stylesheet") ? uint32_t(QXELinkStyleSheet) : 0);
        break;
    }
    case GUMBO_TAG_IMG:
        link(e, at, "src", n, QXELinkImage);
        srcsetLinks(e, at);
        break;
    case GUMBO_TAG_SCRIPT:
        link(e, at, "src", n, QXELinkScript);
        break;
    case GUMBO_TAG_AUDIO:
        link(e, at, "src", n, QXELinkAudio);
        break;
    case GUMBO_TAG_VIDEO:
        link(e, at, "src", n, QXELinkVideo);
        link(e, at, "poster", "poster", QXELinkImage);
        break;
    case GUMBO_TAG_SOURCE:
        link(e, at, "src", n,
             parent == GUMBO_TAG_AUDIO ? uint32_t(QXELinkAudio) : parent == GUMBO_TAG_VIDEO ? uint32_t(QXELinkVideo) : 0);
        srcsetLinks(e, at);
        break;
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_TRACK:
        link(e, at, "src", n, 0);
        break;
    case GUMBO_TAG_OBJECT:
        link(e, at, "data", n, 0);
        break;
    case GUMBO_TAG_INPUT:
        if (const char* type = attribute(e, "type"); type && iequals(std::string_view(type), "image"))
            link(e, at, "src", n, QXELinkImage);
        break;
    default:
        break;
    }
}

// The first base address, title, description and robots words of the page.
void Gatherer::headFacts(const GumboElement& e)
{
    if (e.tag == GUMBO_TAG_BASE && !out.haveBase) {
        if (const char* href = attribute(e, "href")) {
            out.haveBase = true;
            out.baseHref = href;
        }
    } else if (e.tag == GUMBO_TAG_TITLE && !out.haveTitle) {
        out.haveTitle = true;
        out.title = childText(e);
    } else if (e.tag == GUMBO_TAG_META) {
        const char* name = attribute(e, "name");
        const char* content = attribute(e, "content");
        if (!name)
            return;
        if (!out.haveDescription && iequals(trim(std::string_view(name)), "description")) {
            out.haveDescription = true;
            out.description = content ? content : "";
        }
        if (!out.haveRobots && iequals(trim(std::string_view(name)), "robots")) {
            out.haveRobots = true;
            out.robots = content ? content : "";
        }
    }
}

// Headings go down one level at a time (roles are judged on the tree browsers build).
void Gatherer::heading(const GumboElement& e, size_t at)
{
    if (e.tag < GUMBO_TAG_H1 || e.tag > GUMBO_TAG_H6)
        return;
    const int level = int(e.tag - GUMBO_TAG_H1) + 1;
    if (previousHeading && level > previousHeading + 1)
        out.skippedLevels.push_back({at, level, previousHeading});
    previousHeading = level;
}

void Gatherer::outline(const GumboElement& e, const std::string& name, int depth, bool authored)
{
    const char* idValue = attribute(e, "id");
    const char* classValue = attribute(e, "class");
    std::string& tags = out.outlineTags;
    tags += '<';
    tags += name;
    // Each value on one line, its spaces collapsed, as the outline shows it.
    const auto value = [&tags](const char* name, const char* v) {
        const std::string one = v ? toUtf8(collapseSpaces(fromUtf8(v))) : std::string();
        if (!one.empty())
            ((tags += ' ') += name) += "=\"", tags += one, tags += '"';
    };
    value("id", idValue);
    value("class", classValue);
    tags += '>';
    tags.push_back('\0');
    out.outlineDepths.push_back(depth);
    out.outlineOffsets.push_back(authored ? offsetOf(e) : std::string_view::npos);
}

// Every element counts as a use and has its place in the outline; the parser's copies of an
// author's formatting element (reopened after a block, or split by a misnested end tag) name no
// link again.
void Gatherer::element(const GumboNode& node, int depth, GumboTag parent)
{
    const GumboElement& e = node.v.element;
    const std::string name = nameOf(e);
    if (name.empty())
        return;
    const bool authored = e.original_tag.length > 0 &&
                          !(node.parse_flags & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                                                GUMBO_INSERTION_ADOPTION_AGENCY_CLONED));
    ++out.tagUses[name];
    outline(e, name, depth, authored);
    if (!authored)
        return;
    const size_t at = offsetOf(e);
    if (e.tag_namespace != GUMBO_NAMESPACE_HTML) {
        styleSheetLinks(e, at);
        if (e.tag == GUMBO_TAG_A)
            link(e, at, "href", "a", 0);
        return;
    }
    heading(e, at);
    styleSheetLinks(e, at);
    elementLinks(e, at, name, parent);
    headFacts(e);
}

// A template's contents are a fragment of their own, which no browser shows or fetches from.
void Gatherer::walk(const GumboNode& document)
{
    struct Open {
        const GumboVector* children;
        unsigned next;
        int depth;
        GumboTag tag;
    };
    std::vector<Open> stack{{&document.v.document.children, 0, 0, GUMBO_TAG_UNKNOWN}};
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.next >= top.children->length) {
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(top.children->data[top.next++]);
        if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE)
            continue;
        const int depth = top.depth;
        element(*child, depth, top.tag);
        if (child->type == GUMBO_NODE_ELEMENT)
            stack.push_back({&child->v.element.children, 0, depth + 1, child->v.element.tag});
    }
}

std::u16string texts16(std::string_view s)
{
    return fromUtf8(s);
}

}  // namespace

void gatherPageFacts(const GumboNode& document, std::string_view text, PageFacts& out)
{
    Gatherer{text, out}.walk(document);
}

void storePageFacts(const Source& src, PageFacts& facts, Result& r)
{
    Variable links{u"links", false, {}, {}}, types{u"linkstypes", false, {}, {}}, lines{u"links_line", true, {}, {}},
        chars{u"links_char", true, {}, {}}, flags{u"links_flags", true, {}, {}}, media{u"links_expmediatype", false, {}, {}};
    SourcePlaces linkPlaces(src);
    for (const PageFacts::Link& l : facts.links) {
        int64_t line = 0;
        int32_t character = 0;
        if (!linkPlaces.place(l.offset, line, character))
            line = 0, character = 0;
        if (l.sheetLines >= 0)
            line += l.sheetLines, character = 0;
        links.texts.push_back(texts16(l.value));
        types.texts.push_back(texts16(l.type));
        lines.ints.push_back(line);
        chars.ints.push_back(character);
        flags.ints.push_back(l.flags);
        media.texts.push_back(texts16(l.mediaType));
    }
    for (Variable* v : {&links, &types, &lines, &chars, &flags, &media})
        r.variables.push_back(std::move(*v));
    if (facts.haveBase)
        r.variables.push_back(Variable{u"basehref", false, {texts16(facts.baseHref)}, {}});
    if (facts.haveTitle)
        r.variables.push_back(Variable{u"documenttitletext", false, {collapseSpaces(texts16(facts.title))}, {}});
    if (facts.haveDescription)
        r.variables.push_back(Variable{u"metadesctext", false, {collapseSpaces(texts16(facts.description))}, {}});
    if (facts.haveRobots)
        r.variables.push_back(Variable{u"metarobotstext", false, {collapseSpaces(texts16(facts.robots))}, {}});
    r.outlineTags = std::move(facts.outlineTags);
    r.outlineDepths = std::move(facts.outlineDepths);
    r.outlinePlaces.reserve(facts.outlineOffsets.size());
    SourcePlaces outlinePlaces(src);
    for (const size_t at : facts.outlineOffsets) {
        Result::Place place{0, 0};
        if (at != std::string_view::npos && !outlinePlaces.place(at, place.line, place.character))
            place = {0, 0};
        r.outlinePlaces.push_back(place);
    }
    facts.outlineOffsets = {};
    if (r.tagUses.empty())
        r.tagUses = std::move(facts.tagUses);
    else
        for (const auto& [name, uses] : facts.tagUses)
            r.tagUses[name] += uses;
}

}  // namespace qxe
