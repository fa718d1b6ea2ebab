// The groups' run: the page gathered once from the built tree, then each switched-on group's
// table, row by row.
#include "QxeGroups.h"

#include "QxeA11yDom.h"
#include "QxeGroupRules.h"
#include "QxeText.h"
#include "qxeapi.h"

#include <algorithm>
#include <cctype>

namespace qxe {

namespace {

// The HTML elements in the page's order, without recursion (a template's contents included).
void gather(const GumboNode& document, GroupPage& page)
{
    // Each node is taken off the stack before its children go on, so page.elements lists a parent
    // before its descendants.
    std::vector<const GumboNode*> stack{&document};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        if (n->type == GUMBO_NODE_DOCUMENT) {
            children = &n->v.document.children;
        } else if (isElement(*n)) {
            children = &n->v.element.children;
            // SVG and MathML elements are not listed, but their children are still walked, so HTML
            // nested inside them is found.
            if (n->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
                page.elements.push_back(n);
                const GumboTag tag = n->v.element.tag;
                // Only the first html, head and body are kept; a later one is still listed in
                // page.elements.
                if (tag == GUMBO_TAG_HTML && !page.html)
                    page.html = n;
                else if (tag == GUMBO_TAG_HEAD && !page.head)
                    page.head = n;
                else if (tag == GUMBO_TAG_BODY && !page.body)
                    page.body = n;
            }
        }
        if (!children)
            continue;
        // Pushed last to first, so the first child is popped next. The test comes before the
        // decrement, so a length of 0 ends the loop without the unsigned index wrapping.
        for (unsigned i = children->length; i-- > 0;)
            stack.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
}

// The page says it is served over https when its base or canonical address is one.
bool declaresHttps(const GroupPage& page)
{
    for (const GumboNode* n : page.elements) {
        const GumboTag tag = n->v.element.tag;
        const char* href = attr(*n, "href");
        if (!href)
            continue;
        const bool canonical = tag == GUMBO_TAG_LINK && attr(*n, "rel") && inWordList(lowerAsciiCopy(attr(*n, "rel")), "canonical");
        // A relative href has no scheme, so schemeOf gives an empty string and it does not count.
        if ((tag == GUMBO_TAG_BASE || canonical) && schemeOf(href) == "https")
            return true;
    }
    return false;
}

void runTable(GroupPage& page, const GroupTable& table)
{
    // Must be set before the checks run: add() takes the category and group of each finding from
    // it.
    page.table = &table;
    for (const GroupRule& row : table.rows)
        if (row.check)
            row.check(page, row);
}

}  // namespace

size_t GroupPage::at(const GumboNode& n) const
{
    return tagOffset(n, text);
}

void GroupPage::add(const GroupRule& row, size_t where, std::string_view detail)
{
    std::string message;
    const std::string_view t = row.text;
    // Only the first "%s" is filled; a row without one ignores the detail.
    const size_t hole = t.find("%s");
    if (hole == std::string_view::npos) {
        message = t;
    } else {
        message.append(t.substr(0, hole));
        message.append(oneLine(detail.size() > 200 ? detail.substr(0, 200) : detail));
        message.append(t.substr(hole + 2));
    }
    ConformanceFinding f{where, row.id, templateText(std::move(message), row.rule), row.type};
    f.category = table->category;
    f.rule = row.rule;
    f.group = table->group;
    // Growing `out` can move its findings, so a pointer from earlierFinding() must not be used
    // after an add(). The indexes in earlierByPlace stay right, and what is added here is not
    // entered there.
    out.push_back(std::move(f));
}

bool GroupPage::reported(size_t where, std::initializer_list<int32_t> ids) const
{
    // The binary search relies on earlierByPlace being sorted by offset, so an earlier finding's
    // offset must not change while the groups run.
    const auto first = std::lower_bound(earlierByPlace.begin(), earlierByPlace.end(), where,
                                        [this](uint32_t i, size_t at) { return out[i].offset < at; });
    for (auto it = first; it != earlierByPlace.end() && out[*it].offset == where; ++it) {
        const ConformanceFinding& f = out[*it];
        // With no ids given, an accessibility finding at this place is enough; otherwise one of
        // the ids must stand there.
        if (ids.size() == 0 ? (f.flags & QXEMessageAccessibility) != 0
                            : std::find(ids.begin(), ids.end(), f.id) != ids.end())
            return true;
    }
    return false;
}

ConformanceFinding* GroupPage::earlierFinding(size_t where, int32_t id)
{
    const auto first = std::lower_bound(earlierByPlace.begin(), earlierByPlace.end(), where,
                                        [this](uint32_t i, size_t at) { return out[i].offset < at; });
    // When the same id stands twice at one offset, the one added first is returned, because the
    // sort was stable.
    for (auto it = first; it != earlierByPlace.end() && out[*it].offset == where; ++it)
        if (out[*it].id == id)
            return &out[*it];
    return nullptr;
}

std::string textOf(const GumboNode& n)
{
    std::string out;
    std::vector<const GumboNode*> stack{&n};
    while (!stack.empty()) {
        const GumboNode* c = stack.back();
        stack.pop_back();
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_CDATA || c->type == GUMBO_NODE_WHITESPACE) {
            for (const char* p = c->v.text.text; *p; ++p) {
                const bool space = isHtmlSpace(*p);
                // Runs of space become one and leading space is dropped: "  a \n b " gives "a b ",
                // and the trim at the end leaves "a b".
                if (!space || (!out.empty() && out.back() != ' '))
                    out.push_back(space ? ' ' : *p);
            }
        } else if (isElement(*c)) {
            const GumboVector& children = c->v.element.children;
            for (unsigned i = children.length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
    }
    return std::string(trim(out));
}

std::string schemeOf(std::string_view url)
{
    url = trim(url);
    size_t i = 0;
    // A scheme starts with a letter; digits, '+', '-' and '.' count only after it. "HTTPS:x" gives
    // "https", while "a/b:c" stops at the slash and gives nothing.
    while (i < url.size() && (isAsciiAlpha(url[i]) || (i > 0 && (std::isdigit(static_cast<unsigned char>(url[i])) ||
                                                                  url[i] == '+' || url[i] == '-' || url[i] == '.'))))
        ++i;
    return i > 0 && i < url.size() && url[i] == ':' ? lowerAsciiCopy(url.substr(0, i)) : std::string();
}

std::string originOf(std::string_view url, std::string_view pageScheme)
{
    url = trim(url);
    std::string scheme = schemeOf(url);
    size_t hostAt;
    if (!scheme.empty() && url.substr(scheme.size() + 1, 2) == "//")
        hostAt = scheme.size() + 3;
    else if (scheme.empty() && url.substr(0, 2) == "//")
        hostAt = 2, scheme = pageScheme;
    else
        return std::string();
    size_t end = hostAt;
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#' && url[end] != '\\')
        ++end;
    std::string_view host = url.substr(hostAt, end - hostAt);
    if (const size_t userEnd = host.rfind('@'); userEnd != std::string_view::npos)
        host = host.substr(userEnd + 1);
    return scheme + "://" + lowerAsciiCopy(host);
}

void checkGroups(const GumboNode& document, std::string_view text, const std::vector<PageStyle>& styles,
                 const GroupSwitches& on, std::vector<ConformanceFinding>& out)
{
    if (!on.any())
        return;
    // out.size() is read before a check runs, so it marks where the earlier findings end and the
    // groups' own begin.
    GroupPage page{text, styles, out, out.size(), {}, {}, nullptr, nullptr, nullptr, false, {}, nullptr, &on};
    gather(document, page);
    page.earlierByPlace.resize(page.earlier);
    for (size_t i = 0; i < page.earlier; ++i)
        page.earlierByPlace[i] = uint32_t(i);
    // Stable, so findings at the same offset keep the order they were added in.
    std::stable_sort(page.earlierByPlace.begin(), page.earlierByPlace.end(),
                     [&out](uint32_t a, uint32_t b) { return out[a].offset < out[b].offset; });
    page.origin = originOf(on.address);
    // Worked out before the tables run, since the checks are handed this page. The page's own
    // declaration is looked at only when the address is not https.
    page.https = schemeOf(on.address) == "https" || declaresHttps(page);
    if (on.seo)
        runTable(page, seoRules());
    if (on.mobile)
        runTable(page, mobileRules());
    if (on.security)
        runTable(page, securityRules());
}

}  // namespace qxe
