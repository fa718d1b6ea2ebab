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

// Where a cell lies: its row, and the columns it spans [column, end).
struct CellPlace {
    unsigned row, column, end;
};

struct TableShape {
    unsigned cells = 0;
    std::vector<HeaderCell> headers;
    std::vector<CellPlace> places;  // of every cell
    bool dataCells = false;
    bool everyDataCellHasHeaders = true;
    std::vector<unsigned> rowsTaken;  // per column: rows of the group a cell above still covers
};

unsigned span(const GumboNode& cell, const char* attribute = "colspan")
{
    const char* v = attr(cell, attribute);
    const long n = v ? std::strtol(v, nullptr, 10) : 1;
    if (n == 0 && std::string_view(attribute) == "rowspan")
        return 1000;  // to the end of its row group
    return n < 1 ? 1 : n > 1000 ? 1000 : unsigned(n);
}

// The table model places each cell in the first column of its row that no cell of a row above
// still covers with its rowspan.
void readRow(const GumboNode& row, unsigned index, TableShape& shape)
{
    unsigned column = 0;
    std::vector<unsigned>& taken = shape.rowsTaken;
    const auto skipTaken = [&] {
        while (column < taken.size() && taken[column] > 0)
            ++column;
    };
    const GumboVector& cells = row.v.element.children;
    for (unsigned i = 0; i < cells.length; ++i) {
        const auto& cell = *static_cast<const GumboNode*>(cells.data[i]);
        const bool th = isHtmlElement(cell, GUMBO_TAG_TH);
        if (!th && !isHtmlElement(cell, GUMBO_TAG_TD))
            continue;
        skipTaken();
        ++shape.cells;
        if (th)
            shape.headers.push_back({&cell, index, column});
        shape.dataCells = shape.dataCells || !th;
        shape.places.push_back({index, column, column + span(cell)});
        if (!th && !hasAttr(cell, "headers"))
            shape.everyDataCellHasHeaders = false;
        const unsigned rows = span(cell, "rowspan");
        for (unsigned c = column; c < column + span(cell); ++c) {
            if (c >= taken.size())
                taken.resize(c + 1, 0);
            taken[c] = rows;
        }
        column += span(cell);
    }
    for (unsigned& rows : taken)
        rows -= rows > 0 ? 1 : 0;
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
        shape.rowsTaken.clear();  // a rowspan ends with its row group
        for (unsigned k = 0; k < rows.length; ++k)
            if (isHtmlElement(*static_cast<const GumboNode*>(rows.data[k]), GUMBO_TAG_TR))
                readRow(*static_cast<const GumboNode*>(rows.data[k]), row++, shape);
    }
    return shape;
}

// Whether a header cell heads another cell: one below it in its columns when it is in the first
// row (or scope="col"), one after it in its row when it is in the first column (or scope="row");
// others are not judged. Without a scope a header cell heads both ways, so a first-row header
// before data cells of its row (a one-row bar of links round a title) heads them. Header cells
// headed count: a corner cell heads the row headers.
bool headsCells(const HeaderCell& h, const TableShape& shape)
{
    const std::string scope = lowerAsciiCopy(trim(attr(*h.node, "scope") ? attr(*h.node, "scope") : ""));
    const unsigned end = h.column + span(*h.node);
    const auto below = [&](const CellPlace& d) { return d.row > h.row && d.column < end && h.column < d.end; };
    const auto after = [&](const CellPlace& d) { return d.row == h.row && d.column >= end; };
    const auto any = [&](auto heads) { return std::any_of(shape.places.begin(), shape.places.end(), heads); };
    if (scope == "col")
        return any(below);
    if (scope == "row")
        return any(after);
    if (h.row == 0)
        return any(below) || any(after);
    if (h.column == 0)
        return any(after);
    return true;
}

const GumboNode* tableOf(const GumboNode& n)
{
    const GumboNode* p = n.parent;
    while (p && isElement(*p) && !isHtmlElement(*p, GUMBO_TAG_TABLE))
        p = p->parent;
    return p && isElement(*p) ? p : nullptr;
}

// Text spacing a style attribute may fix with !important, and the least of each that lets users'
// own spacing apply (in em; line-height also unitless or in %).
struct SpacingFloor {
    std::string_view property;
    double least;
};
constexpr SpacingFloor SpacingFloors[] = {{"line-height", 1.5}, {"letter-spacing", 0.12}, {"word-spacing", 0.16}};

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
        // A heading more than one level below the one before leaves its place in the outline unclear.
        const char* given = role.empty() ? nullptr : attr(n, "aria-level");
        const long level = given ? std::strtol(given, nullptr, 10) : role.empty() ? long(tag - GUMBO_TAG_H1) + 1 : 2;
        if (lastHeading && level > lastHeading + 1)
            add(A11yRule::HeadingOrder, n, "h" + std::to_string(level) + " after h" + std::to_string(lastHeading));
        if (level > 0)
            lastHeading = level;
    } else if (tag == GUMBO_TAG_LI && role.empty()) {
        const GumboNode* p = n.parent;
        // A list given another role (a menu made a toolbar) is no list; one presented as nothing
        // still groups its items.
        const std::string parentRole = p && isElement(*p) ? explicitRole(*p) : std::string();
        const bool listed = p && isElement(*p) &&
                            ((parentRole.empty() && p->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
                              (p->v.element.tag == GUMBO_TAG_UL || p->v.element.tag == GUMBO_TAG_OL ||
                               p->v.element.tag == GUMBO_TAG_MENU)) ||
                             inWordList("list none presentation", parentRole));
        if (!listed)
            add(A11yRule::ListItemOutsideList, n);
    } else if ((tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL) && (role.empty() || role == "list")) {
        list(n);
    } else if (tag == GUMBO_TAG_TABLE && role != "presentation" && role != "none") {
        table(n);
    } else if (tag == GUMBO_TAG_TABLE) {
        layoutTable(n, role);
    } else if (tag == GUMBO_TAG_DL && role.empty()) {
        descriptionList(n);
    } else if ((tag == GUMBO_TAG_DT || tag == GUMBO_TAG_DD) && role.empty()) {
        const GumboNode* p = n.parent;
        if (p && isHtmlElement(*p, GUMBO_TAG_DIV) && explicitRole(*p).empty())
            p = p->parent;
        if (!p || !isHtmlElement(*p, GUMBO_TAG_DL) || !explicitRole(*p).empty())
            add(A11yRule::DefinitionItemOutsideList, n, elementName(n));
    }
    if ((tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) && hasAttr(n, "headers"))
        headersOf(n);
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

// A dl holds groups of dt and dd, each group perhaps in a div.
void A11yChecker::descriptionList(const GumboNode& n)
{
    const auto allowed = [](const GumboNode& c, bool inGroup) {
        if (c.v.element.tag_namespace != GUMBO_NAMESPACE_HTML || !explicitRole(c).empty())
            return false;
        const GumboTag t = c.v.element.tag;
        return t == GUMBO_TAG_DT || t == GUMBO_TAG_DD || t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_TEMPLATE ||
               (t == GUMBO_TAG_DIV && !inGroup);
    };
    // The last dt or dd of a run of items: a term last has no description.
    const auto item = [](const GumboNode& c, const GumboNode* last) {
        return isHtmlElement(c, GUMBO_TAG_DT) || isHtmlElement(c, GUMBO_TAG_DD) ? &c : last;
    };
    const GumboNode* last = nullptr;
    const GumboVector& children = n.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto& c = *static_cast<const GumboNode*>(children.data[i]);
        if (!isElement(c) || hiddenElement(c))
            continue;
        if (!allowed(c, false)) {
            add(A11yRule::DefinitionListHoldsOther, c, elementName(c));
            return;
        }
        last = item(c, last);
        if (!isHtmlElement(c, GUMBO_TAG_DIV))
            continue;
        const GumboNode* lastInGroup = nullptr;
        const GumboVector& group = c.v.element.children;
        for (unsigned k = 0; k < group.length; ++k) {
            const auto& g = *static_cast<const GumboNode*>(group.data[k]);
            if (!isElement(g) || hiddenElement(g))
                continue;
            if (!allowed(g, true)) {
                add(A11yRule::DefinitionListHoldsOther, g, elementName(g));
                return;
            }
            lastInGroup = item(g, lastInGroup);
        }
        if (lastInGroup && isHtmlElement(*lastInGroup, GUMBO_TAG_DT)) {
            add(A11yRule::TermWithoutDescription, *lastInGroup);
            return;
        }
    }
    if (last && isHtmlElement(*last, GUMBO_TAG_DT))
        add(A11yRule::TermWithoutDescription, *last);
}

// Each id of a cell's headers attribute names another cell of the same table.
void A11yChecker::headersOf(const GumboNode& cell)
{
    const GumboNode* table = tableOf(cell);
    eachHtmlToken(attr(cell, "headers"), [&](std::string_view id) {
        const auto it = page.ids.find(id);
        const GumboNode* named = it == page.ids.end() ? nullptr : it->second;
        const bool aCell = named && named != &cell &&
                           (isHtmlElement(*named, GUMBO_TAG_TH) || isHtmlElement(*named, GUMBO_TAG_TD)) &&
                           tableOf(*named) == table;
        if (!aCell)
            add(A11yRule::HeadersNameNoCell, cell, id);
    });
}

// A style attribute that fixes text spacing below what users may need, with !important.
void A11yChecker::spacing(const GumboNode& n)
{
    const char* style = attr(n, "style");
    if (!style || std::string_view(style).find("important") == std::string_view::npos)
        return;
    const std::string s = lowerAsciiCopy(style);
    for (size_t from = 0; from < s.size();) {
        const size_t end = std::min(s.find(';', from), s.size());
        const std::string_view declaration(s.data() + from, end - from);
        from = end + 1;
        const size_t colon = declaration.find(':');
        const size_t bang = declaration.find('!');
        if (colon == std::string_view::npos || bang == std::string_view::npos || bang < colon ||
            trim(declaration.substr(bang + 1)) != "important")
            continue;
        const std::string_view property = trim(declaration.substr(0, colon));
        const std::string value(trim(declaration.substr(colon + 1, bang - colon - 1)));
        for (const SpacingFloor& f : SpacingFloors) {
            if (property != f.property)
                continue;
            char* unit = nullptr;
            double v = std::strtod(value.c_str(), &unit);
            const std::string_view u = trim(unit);
            if (u == "%" && property == "line-height")
                v /= 100;
            else if (u != "em" && !(u.empty() && property == "line-height"))
                break;  // other units need the font's size
            if (unit != value.c_str() && v < f.least)
                add(A11yRule::ImportantSpacing, n, std::string(property) + " " + value);
            break;
        }
    }
}

namespace {

// Whether a table holds another table or stands in one.
// The first descendant element of `root` that `found` takes, not looking inside a table below it
// unless `intoTables`; none when there is none.
template <typename Found>
const GumboNode* firstDescendant(const GumboNode& root, bool intoTables, Found&& found)
{
    std::vector<const GumboNode*> todo{&root};
    while (!todo.empty()) {
        const GumboNode& e = *todo.back();
        todo.pop_back();
        const GumboVector& c = e.v.element.children;
        for (unsigned i = 0; i < c.length; ++i) {
            const auto& child = *static_cast<const GumboNode*>(c.data[i]);
            if (!isElement(child))
                continue;
            if (found(child))
                return &child;
            if (intoTables || !isHtmlElement(child, GUMBO_TAG_TABLE))
                todo.push_back(&child);
        }
    }
    return nullptr;
}

bool nestedTable(const GumboNode& table)
{
    for (const GumboNode* p = table.parent; p && isElement(*p); p = p->parent)
        if (isHtmlElement(*p, GUMBO_TAG_TABLE))
            return true;
    return firstDescendant(table, true, [](const GumboNode& e) { return isHtmlElement(e, GUMBO_TAG_TABLE); });
}

}  // namespace

// A table presented as layout that holds header cells or a caption, which make it read as data.
void A11yChecker::layoutTable(const GumboNode& n, const std::string&)
{
    // A table inside has its own role.
    if (const GumboNode* cell = firstDescendant(n, false, [](const GumboNode& e) {
            return isHtmlElement(e, GUMBO_TAG_TH) || isHtmlElement(e, GUMBO_TAG_CAPTION);
        }))
        add(A11yRule::LayoutTableHeaders, *cell, elementName(*cell));
}

void A11yChecker::table(const GumboNode& n)
{
    const TableShape shape = shapeOf(n);
    if (shape.cells <= 1 || shape.headers.empty())
        return;  // a layout box, or a grid of data without headers to judge
    for (const HeaderCell& h : shape.headers)
        if (empty(*h.node))
            add(A11yRule::EmptyTableHeader, *h.node);
        else if (shape.dataCells && !headsCells(h, shape))
            add(A11yRule::HeaderWithoutData, *h.node, h.row == 0 ? "column" : "row");
    if (nestedTable(n))
        return;  // tables in tables lay a page out: scopes are not asked of them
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
