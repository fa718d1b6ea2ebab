// The page as browsers build it, and what the HTML standard says of that tree: gumbo runs the
// standard's tokenizer and tree construction (implied end tags, the adoption agency, foster
// parenting, foreign content) and records each parse error with its place; the tree it builds is
// then checked against tables of the standard's content models, required attributes and
// attribute value syntax. Every finding is at the offending element's start tag.
#include "QxeConformance.h"
#include "QxeTreeCheck.h"

#include "QxeConformanceForeign.h"
#include "QxeHtmlElements.h"
#include "QxeText.h"
#include "qxeapi.h"
#include "QxeTidyArena.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe::treecheck {

// The name of a tag as written ("<Foo-Bar x>" or "</foo>"), lower case.
std::string tagNameAt(const char* text, size_t length)
{
    std::string_view t(text ? text : "", text ? length : 0);
    size_t i = 0;
    while (i < t.size() && (t[i] == '<' || t[i] == '/'))
        ++i;
    size_t k = i;
    while (k < t.size() && !isHtmlSpace(t[k]) && t[k] != '>' && t[k] != '/')
        ++k;
    return lowerAsciiCopy(t.substr(i, k - i));
}

std::string nameOf(const GumboElement& e)
{
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(e.tag);
    return tagNameAt(e.original_tag.data, e.original_tag.length);
}

const char* attribute(const GumboElement& e, const char* name)
{
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}

bool quoted(std::string& out, std::string_view s)
{
    out += '"';
    out += s;
    out += '"';
    return true;
}

}  // namespace qxe::treecheck

namespace qxe::treecheck {

bool Checker::walk(GumboNode* root, int32_t limit, size_t& tooDeepAt)
{
    stack.push_back({root, std::string(), 0, 0});
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboVector* children = top.node->type == GUMBO_NODE_DOCUMENT ? &top.node->v.document.children
                                                                             : &top.node->v.element.children;
        if (top.next >= children->length) {
            leave(top);
            stack.pop_back();
            continue;
        }
        auto* child = static_cast<GumboNode*>(children->data[top.next++]);
        if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) {
            textOrComment(top, *child);
            continue;
        }
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_TABLE &&
            child->v.element.original_tag.data)
            fosterParented(*children, top.next - 1);
        if (int32_t(stack.size()) > limit) {
            tooDeepAt = offsetOf(child->v.element);
            return false;
        }
        enter(child);
    }
    return true;
}

// An element's end in the walk: what it opened for its descendants closes.
void Checker::leave(const Open& top)
{
    if (top.name == "a")
        --interactiveA;
    else if (top.name == "button")
        --interactiveButton;
    if (Restricting.has(top.name))
        --restrictingOpen[top.name];
}

// A child of `top` that is no element: comments are skipped by the end-tag search; text where
// the element takes none; "<!--" inside a comment (nested-comment), unless it ends the comment
// as "<!-->".
void Checker::textOrComment(const Open& top, const GumboNode& child)
{
    if (child.type == GUMBO_NODE_COMMENT && child.v.text.original_text.data) {
        const size_t from = size_t(child.v.text.original_text.data - text.data());
        skipped.emplace_back(from, from + child.v.text.original_text.length);
    }
    if (child.type == GUMBO_NODE_TEXT && top.node->type != GUMBO_NODE_DOCUMENT && !inForeign(top.node->v.element) &&
        (top.flags & NoText)) {
        // At the text itself, not at the line break before it.
        const std::string_view t(child.v.text.original_text.data, child.v.text.original_text.length);
        const size_t first = std::min(t.size(), size_t(std::find_if_not(t.begin(), t.end(), [](char c) {
                                                           return isHtmlSpace(c);
                                                       }) - t.begin()));
        add(size_t(t.data() - text.data()) + first, HtmlRule::ContentModel, {},
            "Text not allowed in element \"" + top.name + "\" in this context.");
    }
    if (child.type == GUMBO_NODE_COMMENT && child.v.text.original_text.data) {
        const std::string_view c(child.v.text.original_text.data, child.v.text.original_text.length);
        for (size_t k = c.starts_with("<!--") ? c.find("<!--", 4) : std::string_view::npos; k != std::string_view::npos;
             k = c.find("<!--", k + 4))
            if (k + 4 < c.size() && c[k + 4] != '>')
                add(size_t(c.data() - text.data()) + k, QXEMessageIdParseError,
                    "Saw \"<!--\" within a comment. Probable cause: Nested comment (not allowed).");
    }
}

// An element (or a template) the walk enters: pushed on the stack and checked where the author
// wrote it.
void Checker::enter(GumboNode* child)
{
    const GumboElement& e = child->v.element;
    if (e.original_end_tag.length > 0)
        endTags.push_back(size_t(e.original_end_tag.data - text.data()));
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (a->original_value.data &&
            std::string_view(a->original_value.data, a->original_value.length).find("</") != std::string_view::npos) {
            const size_t from = size_t(a->original_value.data - text.data());
            skipped.emplace_back(from, from + a->original_value.length);
        }
    }
    std::string tagName = nameOf(e);
    const uint32_t flags = htmlElementFlags(tagName);
    if (e.original_tag.length > 0 && e.end_pos.offset > e.start_pos.offset && (flags & RawText))
        skipped.emplace_back(e.start_pos.offset, e.end_pos.offset);
    if (inForeign(e))
        tagName.clear();
    stack.push_back({child, std::move(tagName), 0, inForeign(e) ? 0 : flags});
    const std::string& name = stack.back().name;
    if (name.empty()) {
        enterForeign(child);
        return;
    }
    // The parser's copies of formatting elements (reopened after a block, or split by a
    // misnested end tag) have the author's tag, which is checked once, where it is.
    if (e.original_tag.length > 0 && !(child->parse_flags & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                                                             GUMBO_INSERTION_ADOPTION_AGENCY_CLONED)))
        element(child, name);
    if (name == "a")
        ++interactiveA;
    else if (name == "button")
        ++interactiveButton;
    if (Restricting.has(name)) {
        ++restrictingOpen[name];
        if (name == "label")
            labelControls = 0;
    }
}

// SVG and MathML keep their own attributes and content models.
void Checker::enterForeign(GumboNode* child)
{
    const GumboElement& e = child->v.element;
    if (e.original_tag.length == 0)
        return;
    checkForeignElement(*child, text, offsetOf(e), out);
    ruleTables.foreignElement(*child, offsetOf(e));
    foreignTags.emplace_back(offsetOf(e), lowerAsciiCopy(tagNameAt(e.original_tag.data, e.original_tag.length)));
    const char* id = attribute(e, "id");   // ids are the document's, whatever the namespace
    if (id && *id && !ids.emplace(id, std::string()).second)
        add(offsetOf(e), QXEMessageIdDuplicateId, "Duplicate ID \"" + std::string(id) + "\".");
}

void Checker::references()
{
    for (const Pending& p : pending) {
        const auto it = ids.find(p.value);
        if (it != ids.end() && (p.target.empty() || it->second == p.target))
            continue;
        std::string m;
        if (p.attribute == "for" && p.element == "label")
            m = "The value of the \"for\" attribute of the \"label\" element must be the ID of a form control.";
        else if (p.attribute == "list")
            m = "The \"list\" attribute of the \"input\" element must refer to a \"datalist\" element.";
        else if (p.attribute == "form")
            m = "The \"form\" attribute must refer to a \"form\" element.";
        else if (p.attribute == "headers")
            m = "The \"headers\" attribute on the element \"" + p.element +
                "\" refers to the ID \"" + p.value + "\", but there is no \"th\" element with that ID in the same table.";
        else
            m = "The \"" + p.attribute + "\" attribute must point to an element in the same document.";
        add(p.offset, QXEMessageIdIdReference, "html.id.reference", m, {p.element, p.attribute, p.value, {}});
    }
    for (const auto& [at, value] : usemaps) {
        const std::string_view v = value;
        if (v.size() < 2 || v[0] != '#') {
            add(at, QXEMessageIdBadAttributeValue,
                "Bad value \"" + value + "\" for attribute \"usemap\": A hash-name reference must start with \"#\".");
            continue;
        }
        const std::string target(v.substr(1));
        if (!mapNames.count(target) && !ids.count(target))
            add(at, QXEMessageIdIdReference, "The \"usemap\" attribute must point to a \"map\" element.");
    }
    ruleTables.finish();
}

// The formatting elements whose end tags browsers match to an open one of their kind.
constexpr names::ElementSet FormattingElements = "a b big code em font i nobr s small strike strong tt u";

void Checker::strayFormattingEndTags()
{
    std::sort(skipped.begin(), skipped.end());
    std::sort(endTags.begin(), endTags.end());
    size_t skip = 0;
    for (size_t at = text.find("</"); at != std::string_view::npos; at = text.find("</", at + 2)) {
        while (skip < skipped.size() && skipped[skip].second <= at)
            ++skip;
        if (skip < skipped.size() && skipped[skip].first <= at)
            continue;  // the end of a comment, raw text or an attribute value is no tag
        const std::string name = tagNameAt(text.data() + at, std::min<size_t>(text.size() - at, 16));
        size_t inTag = at + 2 + name.size();
        while (inTag < text.size() && isHtmlSpace(text[inTag]))
            ++inTag;
        if (!name.empty() && name[0] >= 'a' && name[0] <= 'z' && inTag > at + 2 + name.size() && inTag < text.size() &&
            text[inTag] != '>' && text[inTag] != '/')
            add(at, QXEMessageIdParseError, "End tag had attributes.");
        else if (!name.empty() && text.substr(inTag, 2) == "/>")  // the parser ignores the slash
            add(at, QXEMessageIdParseError, "End tag with a trailing slash (\"/>\"). Remove the slash.");
        if (!FormattingElements.has(name) || std::binary_search(endTags.begin(), endTags.end(), at))
            continue;
        const size_t after = at + 2 + name.size();
        if (after < text.size() && !isHtmlSpace(text[after]) && text[after] != '>' && text[after] != '/')
            continue;
        add(at, QXEMessageIdParseError, "Stray end tag \"" + name + "\".");
    }
}

}  // namespace qxe::treecheck

namespace qxe {

namespace {

// The memory of one parse is a TidyArena, as libtidy's documents have: gumbo frees as it goes
// (vectors and buffers grow by copy), and the whole tree goes with the arena at once (gumbo's own
// release of a tree recurses once per level of nesting; this needs none). gumbo copies the open
// elements into every parse error and looks through them at every tag: markup whose formatting
// elements browsers reopen line after line (each "<p><b>x</p>" nests one level deeper) would cost
// it time and memory by the square of its length. A parse that has been given more than its
// budget is given up (a jump out of gumbo, whose frames hold nothing but arena memory).
struct ParseMemory {
    explicit ParseMemory(size_t textBytes) : arena(textBytes), budget(64 * textBytes + (size_t(64) << 20)) {}
    TidyArena arena;
    size_t given = 0;
    size_t budget;
    std::jmp_buf exit;
};

void* arenaAllocate(void* memory, size_t size)
{
    auto* m = static_cast<ParseMemory*>(memory);
    m->given += size;
    void* block = m->given > m->budget ? nullptr : m->arena.allocate(size);
    if (!block)
        std::longjmp(m->exit, 1);
    return block;
}

void arenaRelease(void* memory, void* block)
{
    static_cast<ParseMemory*>(memory)->arena.release(block);
}

// gumbo's parse, or null when it was given up. Nothing here needs destroying on the way out.
GumboOutput* parseWithin(ParseMemory& memory, const GumboOptions& options, std::string_view utf8)
{
    if (setjmp(memory.exit) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, utf8.data(), utf8.size());
}

// How deep the markup nests when every start tag of an element with an end tag opens one and every
// end tag closes the last open one, but a start tag of an element browsers close at the next of
// its kind (a, p, li, options, cells, headings ...) adds no level while one is open. Comments and
// raw text are skipped. gumbo's tree construction looks through the open elements at each tag and
// copies them into each parse error, so it is given only markup this count keeps within the
// limit. Linear; the deepest count, or limit + 1 once it is passed.
size_t naiveDepth(std::string_view t, size_t limit)
{
    size_t deepest = 0;
    std::vector<std::string> open;  // the names of elements browsers close at the next of their kind, others ""
    std::unordered_map<std::string, int> openByName;  // of those
    for (size_t i = t.find('<'); i != std::string_view::npos; i = t.find('<', i + 1)) {
        if (t.substr(i, 4) == "<!--") {
            const size_t end = t.find("-->", i + 2);
            if (end == std::string_view::npos)
                break;
            i = end + 2;
            continue;
        }
        const bool endTag = i + 1 < t.size() && t[i + 1] == '/';
        const size_t from = i + (endTag ? 2 : 1);
        if (from >= t.size() || !std::isalpha(static_cast<unsigned char>(t[from])))
            continue;
        const std::string name = treecheck::tagNameAt(t.data() + i, std::min<size_t>(t.size() - i, 64));
        const size_t close = t.find('>', from);
        if (close == std::string_view::npos)
            break;
        const uint32_t flags = htmlElementFlags(name);
        if (endTag) {
            if (!open.empty()) {
                if (!open.back().empty())
                    --openByName[open.back()];
                open.pop_back();
            }
        } else if (!(flags & VoidElement) && t[close - 1] != '/') {
            if (flags & NaiveRawText) {
                const size_t end = t.find("</", close);
                i = end == std::string_view::npos ? t.size() : end;
                while (i < t.size() && lowerAsciiCopy(t.substr(i + 2, name.size())) != name) {
                    const size_t next = t.find("</", i + 2);
                    i = next == std::string_view::npos ? t.size() : next;
                }
                if (i >= t.size())
                    break;
                continue;
            }
            const bool sibling = flags & SiblingElement;
            if (!(sibling && openByName[name] > 0)) {
                if (sibling)
                    ++openByName[name];
                open.push_back(sibling ? name : std::string());
                deepest = std::max(deepest, open.size());
                if (deepest > limit)
                    return deepest;
            }
        }
        i = close;
    }
    return deepest;
}

// Where the head of a page without a title ends (npos: the head has one): a checker knows that
// the title is missing only there.
size_t missingTitleAt(const GumboNode* document)
{
    auto child = [](const GumboNode* parent, GumboTag tag) -> const GumboNode* {
        const GumboVector& children = parent->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(children.data[i]);
            if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == tag && c->v.element.tag_namespace == GUMBO_NAMESPACE_HTML)
                return c;
        }
        return nullptr;
    };
    const GumboNode* html = nullptr;
    for (unsigned i = 0; i < document->v.document.children.length && !html; ++i) {
        const auto* c = static_cast<const GumboNode*>(document->v.document.children.data[i]);
        if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_HTML)
            html = c;
    }
    const GumboNode* head = html ? child(html, GUMBO_TAG_HEAD) : nullptr;
    if (!head || child(head, GUMBO_TAG_TITLE))
        return std::string_view::npos;
    return std::max(head->v.element.end_pos.offset, head->v.element.start_pos.offset);
}

}  // namespace

Conformance checkConformance(std::string_view utf8, int32_t depthLimit, const BuiltTreeCheck& above, bool judged)
{
    Conformance c;
    const size_t depth = naiveDepth(utf8, size_t(depthLimit));
    if (depth > size_t(depthLimit)) {
        c.parsed = false;
        return c;
    }
    ParseMemory memory(utf8.size());
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arenaAllocate;
    options.deallocator = arenaRelease;
    options.userdata = &memory;
    GumboOutput* output = parseWithin(memory, options, utf8);
    if (!output) {
        c.parsed = false;
        return c;
    }
    if (!judged) {
        gatherPageFacts(*output->document, utf8, c.facts);
        return c;  // the arena frees the tree
    }
    treecheck::Checker checker(utf8, c.findings, c.foreignTags);
    checker.styles = &c.styles;
    checker.jsonBlocks = &c.jsonBlocks;
    checker.scripts = &c.scripts;
    if (!checker.walk(output->document, depthLimit, c.tooDeepAt)) {
        c.findings.clear();
        c.foreignTags.clear();
        return c;
    }
    gatherPageFacts(*output->document, utf8, c.facts);
    checker.parseErrors(*output);
    c.repeatedAttributes = checker.repeatedAttributes;
    checker.strayFormattingEndTags();
    checker.references();
    if (const size_t at = missingTitleAt(output->document); at != std::string_view::npos)
        c.findings.push_back({at, QXEMessageIdMissingTitle,
                              "Element \"head\" is missing a required instance of child element \"title\"."});
    // Reworded, the markup findings made without a template say their rule or id too, before any
    // later check could read them.
    if (templatesReworded())
        for (ConformanceFinding& f : c.findings)
            f.text = findingText(std::move(f.text), f.rule, f.id);
    if (above)
        above(*output->document, utf8, c);
    return c;  // the arena frees the tree
}

}  // namespace qxe
