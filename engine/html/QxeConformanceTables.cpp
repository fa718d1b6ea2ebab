// The HTML standard's table model: a table's cells laid on a grid of slots (column markup, then
// each row group's rows, a cell's colspan and rowspan), and the table model errors the forming of
// that grid finds: a column or a row in which no cell begins, a cell spanning past its row group,
// two cells in one slot. Each error at the element that made the column, the row or the cell.
#include "QxeConformanceRules.h"
#include "QxeHtmlRules.h"

#include "qxeapi.h"
#include "QxeText.h"

#include <algorithm>
#include <cstdlib>

namespace qxe {

namespace {

// A grid no larger than this is formed; a larger table is left unjudged (its spans are absurd).
constexpr size_t TableModelMaxSlots = size_t(1) << 22;

long spanOf(const GumboElement& e, const char* attribute, long fallback, long maximum)
{
    const char* v = ruleAttribute(e, attribute);
    if (!v)
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end == v)
        return fallback;
    return std::min(n, maximum);
}

std::vector<const GumboElement*> childElements(const GumboElement& e, GumboTag tag)
{
    std::vector<const GumboElement*> out;
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == tag)
            out.push_back(&c->v.element);
    }
    return out;
}

// A table's grid as it is formed, and the table model errors found forming it.
class TableGrid {
public:
    TableGrid(std::string_view text, std::vector<ConformanceFinding>& out) : text(text), out(out) {}
    void form(const GumboElement& table);

private:
    size_t offsetOf(const GumboElement& e) const
    {
        return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
    }
    void add(const GumboElement& at, std::string message)
    {
        out.push_back(htmlFinding(HtmlRule::ContentModel, offsetOf(at), {}, std::move(message)));
    }
    void widen(size_t to, const GumboElement* maker)
    {
        while (width < to) {
            columnMakers.push_back(maker);
            columnUsed.push_back(false);
            ++width;
        }
    }
    void columnGroup(const GumboElement& colgroup);
    void rowGroup(const GumboElement& group);
    bool cellsOfRow(const GumboElement& row, size_t y, size_t rows, const char* groupName);
    bool cover(size_t x, size_t y, size_t colspan, size_t rowspan);
    void emptyColumns();

    std::string_view text;
    std::vector<ConformanceFinding>& out;
    // Who made each column: column markup first, then the cells that widen the table.
    std::vector<const GumboElement*> columnMakers;
    std::vector<bool> columnUsed;
    // Slots covered, row by row of the current row group (the rows of earlier groups are done).
    std::vector<std::vector<char>> slots;
    size_t width = 0;
    bool tooLarge = false;
};

void TableGrid::form(const GumboElement& table)
{
    for (unsigned i = 0; i < table.children.length && !tooLarge; ++i) {
        const auto* c = static_cast<const GumboNode*>(table.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& part = c->v.element;
        if (width > TableModelMaxSlots) {
            tooLarge = true;
            break;
        }
        if (part.tag == GUMBO_TAG_COLGROUP)
            columnGroup(part);
        else if (part.tag == GUMBO_TAG_THEAD || part.tag == GUMBO_TAG_TBODY || part.tag == GUMBO_TAG_TFOOT)
            rowGroup(part);
    }
    if (!tooLarge)
        emptyColumns();
}

void TableGrid::columnGroup(const GumboElement& colgroup)
{
    const std::vector<const GumboElement*> cols = childElements(colgroup, GUMBO_TAG_COL);
    if (cols.empty())
        widen(width + size_t(std::max(1L, spanOf(colgroup, "span", 1, 1000))), &colgroup);
    for (const GumboElement* col : cols)
        widen(width + size_t(std::max(1L, spanOf(*col, "span", 1, 1000))), col);
}

// One row group: its rows, then the cells whose rowspan reaches past them.
void TableGrid::rowGroup(const GumboElement& group)
{
    const std::vector<const GumboElement*> rows = childElements(group, GUMBO_TAG_TR);
    const char* groupName = gumbo_normalized_tagname(group.tag);
    slots.assign(rows.size(), std::vector<char>());
    for (size_t y = 0; y < rows.size() && !tooLarge; ++y) {
        const GumboElement& row = *rows[y];
        const bool anchored = cellsOfRow(row, y, rows.size(), groupName);
        if (!anchored && !tooLarge && row.original_tag.data)
            add(row, "Row " + std::to_string(y + 1) + " of a row group established by a \"" + groupName +
                         "\" element has no cells beginning on it.");
    }
}

// The cells of row `y` of `rows` laid on the grid; whether any begins on it.
bool TableGrid::cellsOfRow(const GumboElement& row, size_t y, size_t rows, const char* groupName)
{
    bool anchored = false;
    size_t x = 0;
    for (unsigned k = 0; k < row.children.length; ++k) {
        const auto* n = static_cast<const GumboNode*>(row.children.data[k]);
        if (n->type != GUMBO_NODE_ELEMENT || (n->v.element.tag != GUMBO_TAG_TD && n->v.element.tag != GUMBO_TAG_TH))
            continue;
        const GumboElement& cell = n->v.element;
        while (x < slots[y].size() && slots[y][x])
            ++x;
        const size_t colspan = size_t(std::max(1L, spanOf(cell, "colspan", 1, 1000)));
        const long rowspanValue = spanOf(cell, "rowspan", 1, 65534);
        size_t rowspan = rowspanValue == 0 ? rows - y : size_t(std::max(1L, rowspanValue));
        if (y + rowspan > rows) {
            if (cell.original_tag.data)
                add(cell, std::string("Table cell spans past the end of its row group established by a \"") + groupName +
                              "\" element; clipped to the end of the row group.");
            rowspan = rows - y;
        }
        if (rows * std::max(width, x + colspan) > TableModelMaxSlots) {
            tooLarge = true;
            break;
        }
        widen(x + colspan, &cell);
        if (cover(x, y, colspan, rowspan) && cell.original_tag.data)
            add(cell, "Table cell overlaps an earlier table cell.");
        columnUsed[x] = true;
        anchored = true;
        x += colspan;
    }
    return anchored;
}

// Marks a cell's slots; whether any was already covered.
bool TableGrid::cover(size_t x, size_t y, size_t colspan, size_t rowspan)
{
    bool overlap = false;
    for (size_t r = y; r < y + rowspan; ++r) {
        if (slots[r].size() < x + colspan)
            slots[r].resize(x + colspan, 0);
        for (size_t s = x; s < x + colspan; ++s)
            overlap = overlap || std::exchange(slots[r][s], char(1)) != 0;
    }
    return overlap;
}

void TableGrid::emptyColumns()
{
    for (size_t x = 0; x < width; ++x)
        if (!columnUsed[x] && columnMakers[x]->original_tag.data) {
            add(*columnMakers[x], "Table column " + std::to_string(x + 1) + " established by element \"" +
                                      gumbo_normalized_tagname(columnMakers[x]->tag) + "\" has no cells beginning in it.");
            // One message for a run of such columns made by one element.
            while (x + 1 < width && !columnUsed[x + 1] && columnMakers[x + 1] == columnMakers[x])
                ++x;
        }
}

}  // namespace

void ConformanceRules::tableModel(const GumboElement& table)
{
    TableGrid(text, out).form(table);
}

}  // namespace qxe
