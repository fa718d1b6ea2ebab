// The page's structure as assistive technology presents it: headings that say something, lists
// made of list items, the main landmark, and data tables whose header cells say what they head
// (a table of one cell, or one presented as layout, is no data table and is not judged).
#include "QxeA11yChecker.h"
#include "QxeA11yDom.h"

#include <algorithm>
#include <cstdlib>

namespace qxe {

namespace {

// A header cell of a table and where its row and column begin.
struct HeaderCell {
    const GumboNode* node;
    unsigned row, column;
};

struct TableShape {
    unsigned cells = 0;
    std::vector<HeaderCell> headers;
    bool everyDataCellHasHeaders = true;
};

unsigned span(const GumboNode& cell)
{
    const char* v = attr(cell, "colspan");
    const long n = v ? std::strtol(v, nullptr, 10) : 1;
    return n < 1 ? 1 : n > 1000 ? 1000 : unsigned(n);
}

void readRow(const GumboNode& row, unsigned index, TableShape& shape)
{
    unsigned column = 0;
    const GumboVector& cells = row.v.element.children;
    for (unsigned i = 0; i < cells.length; ++i) {
        const auto& cell = *static_cast<const GumboNode*>(cells.data[i]);
        const bool th = isHtmlElement(cell, GUMBO_TAG_TH);
        if (!th && !isHtmlElement(cell, GUMBO_TAG_TD))
            continue;
        ++shape.cells;
        if (th)
            shape.headers.push_back({&cell, index, column});
        else if (!hasAttr(cell, "headers"))
            shape.everyDataCellHasHeaders = false;
        column += span(cell);
    }
}

// The table's own rows (not those of tables inside its cells), in order.
TableShape shapeOf(const GumboNode& table)
{
    TableShape shape;
    unsigned row = 0;
    const GumboVector& parts = table.v.element.children;
    for (unsigned i = 0; i < parts.length; ++i) {
        const auto& part = *static_cast<const GumboNode*>(parts.data[i]);
        if (isHtmlElement(part, GUMBO_TAG_TR)) {
            readRow(part, row++, shape);
            continue;
        }
        if (!isHtmlElement(part, GUMBO_TAG_THEAD) && !isHtmlElement(part, GUMBO_TAG_TBODY) &&
            !isHtmlElement(part, GUMBO_TAG_TFOOT))
            continue;
        const GumboVector& rows = part.v.element.children;
        for (unsigned k = 0; k < rows.length; ++k)
            if (isHtmlElement(*static_cast<const GumboNode*>(rows.data[k]), GUMBO_TAG_TR))
                readRow(*static_cast<const GumboNode*>(rows.data[k]), row++, shape);
    }
    return shape;
}

bool headingLevel(GumboTag tag)
{
    return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6;
}

}  // namespace

void A11yChecker::structure(const GumboNode& n, GumboTag tag, const std::string& role)
{
    if ((headingLevel(tag) && role.empty()) || role == "heading") {
        if (empty(n))
            add(A11yRule::EmptyHeading, n);
    } else if (tag == GUMBO_TAG_LI && role.empty()) {
        const GumboNode* p = n.parent;
        const bool listed = p && isElement(*p) &&
                            ((p->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                              (p->v.element.tag == GUMBO_TAG_UL || p->v.element.tag == GUMBO_TAG_OL ||
                               p->v.element.tag == GUMBO_TAG_MENU)) ||
                             explicitRole(*p) == "list");
        if (!listed)
            add(A11yRule::ListItemOutsideList, n);
    } else if ((tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) && (role.empty() || role == "list")) {
        list(n);
    } else if (tag == GUMBO_TAG_TABLE && role != "presentation" && role != "none") {
        table(n);
    }
    if ((tag == GUMBO_TAG_MAIN && role.empty()) || role == "main")
        mains.push_back(&n);
    else if (tag == GUMBO_TAG_NAV || tag == GUMBO_TAG_ASIDE || inWordList("banner navigation contentinfo complementary search", role) ||
             ((tag == GUMBO_TAG_HEADER || tag == GUMBO_TAG_FOOTER) && n.parent && isHtmlElement(*n.parent, GUMBO_TAG_BODY)))
        ++landmarks;
}

void A11yChecker::list(const GumboNode& n)
{
    const GumboVector& children = n.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto& c = *static_cast<const GumboNode*>(children.data[i]);
        if (!isElement(c) || hiddenElement(c))
            continue;
        const GumboTag tag = c.v.element.tag;
        const std::string role = explicitRole(c);
        const bool item = c.v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                          ((tag == GUMBO_TAG_LI && (role.empty() || role == "listitem")) || tag == GUMBO_TAG_SCRIPT ||
                           tag == GUMBO_TAG_TEMPLATE);
        if (!item) {
            std::string name = c.v.element.tag == GUMBO_TAG_UNKNOWN ? "unknown" : gumbo_normalized_tagname(tag);
            if (tag == GUMBO_TAG_LI)
                name += " role=\"" + role + "\"";
            add(A11yRule::ListHoldsOther, c, name);
            return;
        }
    }
}

void A11yChecker::table(const GumboNode& n)
{
    const TableShape shape = shapeOf(n);
    if (shape.cells <= 1 || shape.headers.empty())
        return;  // a layout box, or a grid of data without headers to judge
    for (const HeaderCell& h : shape.headers)
        if (empty(*h.node))
            add(A11yRule::EmptyTableHeader, *h.node);
    const bool firstRowOnly = std::all_of(shape.headers.begin(), shape.headers.end(), [](const HeaderCell& h) { return h.row == 0; });
    const bool firstColumnOnly = std::all_of(shape.headers.begin(), shape.headers.end(), [](const HeaderCell& h) { return h.column == 0; });
    if (firstRowOnly || firstColumnOnly || shape.everyDataCellHasHeaders)
        return;
    // Headers in more than one row or column: each th says which cells it heads.
    for (const HeaderCell& h : shape.headers) {
        if (!hasAttr(*h.node, "scope")) {
            add(A11yRule::ComplexTableHeaders, *h.node);
            return;
        }
    }
}

}  // namespace qxe
