// The walk of libtidy's repaired tree.
#include "QxeTidyWalk.h"

#include "QxeCssLinks.h"
#include "QxeText.h"

#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qxe::tidyrun {

namespace {

// The value of an attribute (name in lower case), or null when the element has none.
const char* attrValue(TidyNode node, const char* name)
{
    // The first attribute of that name wins. One written without a value comes back as "", so a
    // caller can tell a bare href from no href at all; null stands only for the latter.
    for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
        const char* n = tidyAttrName(a);
        if (n && iequals(std::string_view(n), name)) {
            const char* v = tidyAttrValue(a);
            return v ? v : "";
        }
    }
    return nullptr;
}

// Absent and empty look the same here: both give an empty string. Where the difference matters, as
// for the existence of a link or of a base address, the callers ask attrValue instead.
std::u16string attr(TidyNode node, const char* name)
{
    const char* v = attrValue(node, name);
    return v ? fromUtf8(v) : std::u16string();
}

// Joins the element's own text children; text inside nested elements is left out, since only
// direct children are visited. The bytes are gathered first and decoded once at the end.
std::u16string textContent(TidyDoc doc, TidyNode node)
{
    std::string out;
    TidyBuffer buf;
    tidyBufInit(&buf);
    for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c)) {
        if (tidyNodeGetType(c) != TidyNode_Text)
            continue;
        // One buffer serves all children. Clearing it keeps the bytes of one child from being
        // appended again with the next.
        tidyBufClear(&buf);
        if (tidyNodeGetValue(doc, c, &buf) && buf.bp)
            out.append(reinterpret_cast<const char*>(buf.bp), buf.size);
    }
    tidyBufFree(&buf);
    return collapseSpaces(fromUtf8(out));
}

// The element's text as written (a style element's sheet), its lines kept.
std::u16string rawText(TidyDoc doc, TidyNode node)
{
    std::string out;
    TidyBuffer buf;
    tidyBufInit(&buf);
    // CDATA children count here as well, and spaces are not collapsed: styleSheetLinks turns
    // offsets in this text into line numbers, so a lost line break would shift the references
    // after it.
    for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c)) {
        if (tidyNodeGetType(c) != TidyNode_Text && tidyNodeGetType(c) != TidyNode_CDATA)
            continue;
        tidyBufClear(&buf);
        if (tidyNodeGetValue(doc, c, &buf) && buf.bp)
            out.append(reinterpret_cast<const char*>(buf.bp), buf.size);
    }
    tidyBufFree(&buf);
    return fromUtf8(out);
}

bool noAbsoluteAddress(std::u16string_view link)
{
    // Trimmed first, so that spaces before the scheme don't hide it. The colon belongs to each
    // prefix, so a relative address such as "data/list.html" is not taken for a data: address.
    const std::u16string_view t = trim(link);
    for (const char16_t* scheme : {u"mailto:", u"javascript:", u"tel:", u"data:", u"about:"})
        if (istartsWith(t, scheme))
            return true;
    return false;
}

// rel is a list of tokens ("external nofollow"), compared without regard to ASCII case.
bool relHasNofollow(std::u16string_view rel)
{
    // The blanks at both ends let one search find the word at the start, in the middle or at the
    // end, and only as a whole token: " external nofollow " matches, " nofollowed " does not.
    const std::u16string tokens = u" " + lowerAsciiCopy(collapseSpaces(rel)) + u" ";
    return tokens.find(u" nofollow ") != std::u16string::npos;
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
        // In "a.jpg 1x, b.jpg 2x" the first round ends at the comma after 1x; this loop then
        // passes the comma and the space, so the next round starts at b.jpg.
        while (i < v.size() && (space(v[i]) || v[i] == ','))
            ++i;
        const size_t start = i;
        // Only a space ends an address, so commas inside it stay: "a,b.jpg 1x" gives the one
        // address a,b.jpg.
        while (i < v.size() && !space(v[i]))
            ++i;
        std::string_view address = v.substr(start, i - start);
        if (address.empty())
            break;
        // In "a.jpg, b.jpg" the run is "a.jpg,". Its comma has closed the candidate already, so no
        // descriptors are looked for; otherwise b.jpg would be passed over as one.
        if (address.back() == ',') {
            while (!address.empty() && address.back() == ',')
                address.remove_suffix(1);
        } else {
            // A comma ends the descriptors only at depth 0. A stray ')' leaves the depth at 0, and
            // a '(' that is never closed takes the rest of the list.
            for (int depth = 0; i < v.size() && (v[i] != ',' || depth > 0); ++i)
                depth += v[i] == '(' ? 1 : v[i] == ')' && depth > 0 ? -1 : 0;
        }
        if (!address.empty())
            out.emplace_back(address);
    }
    return out;
}

}  // namespace

// Appends one entry to each of the six arrays, so the same index means the same link in all of
// them. An array added later must get its entry here for every link too, or the indexes drift
// apart.
void Links::add(std::u16string value, std::u16string type, int64_t line, int64_t character, uint32_t f,
               std::u16string mediaType)
{
    // The value is tested before it is moved into the list below.
    if (noAbsoluteAddress(value))
        f |= QXELinkNoAddress;
    links.texts.push_back(std::move(value));
    types.texts.push_back(std::move(type));
    lines.ints.push_back(line);
    chars.ints.push_back(character);
    flags.ints.push_back(f);
    media.texts.push_back(std::move(mediaType));
}

void Walk::conformance(TidyNode node, TidyTagId id, const char* name)
{
    // The subtraction relies on libtidy numbering the six heading tags in sequence, which gives 1
    // for h1 and 6 for h6.
    if (id >= TidyTag_H1 && id <= TidyTag_H6) {
        const int level = int(id - TidyTag_H1) + 1;
        // A previousHeading of 0 means none was seen yet, so the first heading passes at any
        // level. From h2 to h4, 4 - 2 - 1 = 1 level is skipped; going back up from h4 to h2 is no
        // finding.
        if (previousHeading && level > previousHeading + 1) {
            const std::string skipped = std::to_string(level - previousHeading - 1);
            findings.push_back({QXEMessageIdHeadingSkipsLevel, startTagPlace(node, name),
                                "The heading <h" + std::to_string(level) + "> follows the heading <h" +
                                    std::to_string(previousHeading) + ">, skipping " + skipped +
                                    (skipped == "1" ? " heading level." : " heading levels.")});
        }
        // Set after a finding too, so the next heading is measured from this one: h1, h4, h5 gives
        // one finding, not two.
        previousHeading = level;
    }
}

// The repaired tree can hold elements that libtidy put in itself and that have no tag in the
// source. The bytes at the reported position are therefore compared with '<' and the name, and {0,
// 0} says that they don't match.
Result::Place Walk::startTagPlace(TidyNode node, const char* name)
{
    const uint32_t line = tidyNodeLine(node);
    size_t at = 0;
    const int32_t character = cursor.character(line, static_cast<int>(tidyNodeColumn(node)), at);
    const std::string_view bytes = cursor.bytes();
    const size_t length = std::strlen(name);
    // The order of the tests matters: substr throws when its start lies past the end, and at <
    // bytes.size() ensures that at + 1 is at most the size. Both names are lowered, so "<DIV" fits
    // div.
    if (character <= 0 || at >= bytes.size() || bytes[at] != '<' ||
        lowerAsciiCopy(bytes.substr(at + 1, length)) != lowerAsciiCopy(std::string_view(name, length)))
        return {0, 0};
    return {line, character};
}

// Adds one entry each to outlineTags, outlineDepths and outlinePlaces, which belong together by
// position. An element without a confirmed place still gets its {0, 0}, so the three stay in step.
void Walk::outline(TidyNode node, const char* name, int depth)
{
    // One pass over the attributes for the outline's id and class.
    const char* idValue = nullptr;
    const char* classValue = nullptr;
    for (TidyAttr a = tidyAttrFirst(node); a; a = tidyAttrNext(a)) {
        const char* n = tidyAttrName(a);
        if (!n)
            continue;
        // The first id and the first class that have a value are kept; the pointers are libtidy's
        // own text and are not freed here.
        if (!idValue && iequals(std::string_view(n), "id"))
            idValue = tidyAttrValue(a);
        else if (!classValue && iequals(std::string_view(n), "class"))
            classValue = tidyAttrValue(a);
    }
    std::string& outline = r.outlineTags;
    outline += '<';
    outline += name;
    if (idValue && *idValue)
        (outline += " id=\"") += idValue, outline += '"';
    if (classValue && *classValue)
        (outline += " class=\"") += classValue, outline += '"';
    outline += '>';
    // All tags share one string, and the NUL ends each entry. It is pushed as a character because
    // appending it as a C string would add nothing.
    outline.push_back('\0');
    r.outlineDepths.push_back(depth);
    r.outlinePlaces.push_back(startTagPlace(node, name));
}

// Adds a link only when the attribute is there; an empty value still counts as one. Without a type
// the tag name serves, so the src of an img is listed as "img".
void Walk::link(TidyNode node, const char* name, const char* attribute, const char16_t* type, uint32_t flags)
{
    if (const char* v = attrValue(node, attribute))
        linkValue(node, fromUtf8(v), type ? std::u16string(type) : fromUtf8(name), flags);
}

// The position is that of the element, not of the attribute, so all links added here for one
// element share it. Unlike startTagPlace, nothing is checked against the source.
void Walk::linkValue(TidyNode node, std::u16string value, std::u16string type, uint32_t flags)
{
    const uint32_t line = tidyNodeLine(node);
    size_t at = 0;
    const int64_t character = cursor.character(line, static_cast<int>(tidyNodeColumn(node)), at);
    links.add(std::move(value), std::move(type), line, character, flags, attr(node, "type"));
}

// Every image a srcset offers is fetched by some browser: each is a link of its own, but an address
// the element names already (its src, an earlier candidate) only once.
void Walk::srcsetLinks(TidyNode node)
{
    const char* srcset = attrValue(node, "srcset");
    if (!srcset)
        return;
    std::vector<std::string> seen;
    // With src "a.jpg" and srcset "a.jpg 1x, b.jpg 2x", only b.jpg is added here. Addresses are
    // compared as written, without resolving them.
    if (const char* src = attrValue(node, "src"))
        seen.emplace_back(trim(std::string_view(src)));
    for (std::string& address : srcsetAddresses(srcset)) {
        if (std::find(seen.begin(), seen.end(), address) != seen.end())
            continue;
        // The conversion has to come before the move into seen, which gives up the address's text.
        linkValue(node, fromUtf8(address), u"srcset", QXELinkImage);
        seen.push_back(std::move(address));
    }
}

// A style sheet's references go as the page's own: those of a style attribute at its element,
// those of a style element at their lines.
void Walk::styleSheetLinks(TidyNode node, TidyTagId id)
{
    // These links go to add directly, because their line comes from the offset within the sheet
    // rather than from the element. The character is 0 and the media type empty.
    const auto styleLinks = [&](std::u16string_view css, int64_t firstLine) {
        for (const CssReference& ref : cssReferences(css))
            links.add(ref.url, ref.import ? u"@import" : u"url()", lineAt(css, ref.offset, firstLine), 0,
                      ref.import ? uint32_t(QXELinkStyleSheet) : 0, {});
    };
    if (const char* style = attrValue(node, "style"))
        styleLinks(fromUtf8(style), tidyNodeLine(node));
    if (id == TidyTag_STYLE) {
        // The sheet's lines count from where its text starts.
        const TidyNode text = tidyGetChild(node);
        // A style element without content has no text child to take a line from, so its own line
        // stands in; there are no references to place then.
        styleLinks(rawText(doc, node), text ? tidyNodeLine(text) : tidyNodeLine(node));
    }
}

// The addresses an element names, by what they are (images, scripts, media, frames, forms).
void Walk::elementLinks(TidyNode node, TidyTagId id, const char* name, TidyTagId parent)
{
    switch (id) {
    case TidyTag_A:
    case TidyTag_AREA:
    case TidyTag_FORM:
        // The null type makes the tag name the link's type: "a", "area" or "form".
        link(node, name, id == TidyTag_FORM ? "action" : "href", nullptr,
             relHasNofollow(attr(node, "rel")) ? uint32_t(QXELinkMarked) : 0);
        break;
    case TidyTag_LINK: {
        const std::u16string rel = lowerAsciiCopy(collapseSpaces(attr(node, "rel")));
        const bool css = (u" " + rel + u" ").find(u" stylesheet ") != std::u16string::npos;
        // The type listed is the whole lowered rel, or "link" without one. Since stylesheet is
        // looked for as a token, "alternate stylesheet" is flagged too.
        link(node, name, "href", rel.empty() ? u"link" : rel.c_str(), css ? uint32_t(QXELinkStyleSheet) : 0);
        break;
    }
    case TidyTag_IMG:
        link(node, name, "src", nullptr, QXELinkImage);
        srcsetLinks(node);
        break;
    case TidyTag_SCRIPT:
        link(node, name, "src", nullptr, QXELinkScript);
        break;
    case TidyTag_AUDIO:
        link(node, name, "src", nullptr, QXELinkAudio);
        break;
    case TidyTag_VIDEO:
        link(node, name, "src", nullptr, QXELinkVideo);
        link(node, name, "poster", u"poster", QXELinkImage);
        break;
    case TidyTag_SOURCE:
        // What a source holds depends on the element around it: under audio or video its src gets
        // that flag, elsewhere none. Its srcset addresses are flagged as images in either case.
        link(node, name, "src", nullptr,
             parent == TidyTag_AUDIO   ? uint32_t(QXELinkAudio)
             : parent == TidyTag_VIDEO ? uint32_t(QXELinkVideo)
                                       : 0);
        srcsetLinks(node);
        break;
    case TidyTag_IFRAME:
    case TidyTag_FRAME:
    case TidyTag_EMBED:
    case TidyTag_TRACK:
        link(node, name, "src", nullptr, 0);
        break;
    case TidyTag_OBJECT:
        link(node, name, "data", nullptr, 0);
        break;
    case TidyTag_INPUT:
        // The src of an input counts only for the image type; on other inputs it is passed over.
        if (iequals(attr(node, "type"), u"image"))
            link(node, name, "src", nullptr, QXELinkImage);
        break;
    default:
        break;
    }
}

// The first base address, title, description and robots words of the page.
void Walk::headFacts(TidyNode node, TidyTagId id)
{
    switch (id) {
    case TidyTag_BASE:
        // A base without href, such as one that only sets a target, leaves the place open for a
        // later one. An empty href does take it.
        if (!haveBase && attrValue(node, "href")) {
            haveBase = true;
            baseHref = attr(node, "href");
        }
        break;
    case TidyTag_TITLE:
        // The flag, not the text, tells whether a title was seen, so an empty first title still
        // keeps later ones out.
        if (!haveTitle) {
            haveTitle = true;
            title = textContent(doc, node);
        }
        break;
    case TidyTag_META:
        // A description without content is recorded as present and empty; later ones are then
        // ignored. The robots words below follow the same rule with their own flag.
        if (!haveDescription && iequals(trim(attr(node, "name")), u"description")) {
            haveDescription = true;
            description = collapseSpaces(attr(node, "content"));
        }
        if (!haveRobots && iequals(trim(attr(node, "name")), u"robots")) {
            haveRobots = true;
            robots = collapseSpaces(attr(node, "content"));
        }
        break;
    default:
        break;
    }
}

void Walk::element(TidyNode node, TidyTagId id, const char* name, TidyTagId parent, int depth)
{
    conformance(node, id, name);
    // Known tags are counted by id in an array, which spares a lookup by name for each element;
    // run adds these counts to tagUses at the end.
    if (id != TidyTag_UNKNOWN) {
        ++uses[id];
        useNames[id] = name;
    } else {
        // Lowered so that spellings differing only in case share one count.
        ++r.tagUses[lowerAsciiCopy(std::string_view(name))];
    }
    outline(node, name, depth);
    styleSheetLinks(node, id);
    elementLinks(node, id, name, parent);
    headFacts(node, id);
}

void Walk::run()
{
    struct Item {
        TidyNode node;
        int depth;
        TidyTagId parent;
    };
    std::vector<Item> stack;
    std::vector<TidyNode> children;
    // Children are pushed last first, so the first is popped first and its subtree is finished
    // before its next sibling. This document order is what conformance and the "first one wins"
    // rules of headFacts depend on.
    auto pushChildren = [&](TidyNode node, int depth, TidyTagId parent) {
        children.clear();
        for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c))
            children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(Item{*it, depth, parent});
    };
    pushChildren(tidyGetRoot(doc), 0, TidyTag_UNKNOWN);
    while (!stack.empty()) {
        // Copied out before the pop: pushChildren adds to the same stack and may move its storage.
        const Item item = stack.back();
        stack.pop_back();
        const TidyNodeType t = tidyNodeGetType(item.node);
        // Text, comments and other nodes end here, so they are neither counted nor searched for
        // children.
        if (t != TidyNode_Start && t != TidyNode_StartEnd)
            continue;
        const char* name = tidyNodeGetName(item.node);
        if (!name || !*name)
            continue;
        const TidyTagId id = tidyNodeGetId(item.node);
        element(item.node, id, name, item.parent, item.depth);
        pushChildren(item.node, item.depth + 1, id);
    }
    // Added rather than assigned, since tagUses may already hold a count under that name. The
    // counts in uses are not cleared, so a second run would add them again.
    for (int i = 0; i < N_TIDY_TAGS; ++i)
        if (uses[size_t(i)])
            r.tagUses[useNames[size_t(i)]] += uses[size_t(i)];
}

// To be called once, after run: the link arrays are moved out and nothing is left to store again.
void Walk::store()
{
    r.variables.push_back(std::move(links.links));
    r.variables.push_back(std::move(links.types));
    r.variables.push_back(std::move(links.lines));
    r.variables.push_back(std::move(links.chars));
    r.variables.push_back(std::move(links.flags));
    r.variables.push_back(std::move(links.media));
    // The four page facts are stored only when found, so a missing title leaves no variable while
    // an empty one leaves an empty text.
    if (haveBase)
        r.variables.push_back(Variable{u"basehref", false, {baseHref}, {}});
    if (haveTitle)
        r.variables.push_back(Variable{u"documenttitletext", false, {title}, {}});
    if (haveDescription)
        r.variables.push_back(Variable{u"metadesctext", false, {description}, {}});
    if (haveRobots)
        r.variables.push_back(Variable{u"metarobotstext", false, {robots}, {}});
}

}  // namespace qxe::tidyrun
