// The HTML standard's table model: a table's cells laid on a grid of slots (column markup, then
// each row group's rows, a cell's colspan and rowspan), and the table model errors the forming of
// that grid finds: a column or a row in which no cell begins, a cell spanning past its row group,
// two cells in one slot. Each error at the element that made the column, the row or the cell.
#include "QxeConformanceRules.h"

#include "QxeEngine.h"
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

}  // namespace

void ConformanceRules::tableModel(const GumboElement& table)
{
    auto offsetOf = [&](const GumboElement& e) {
        return e.original_tag.data ? size_t(e.original_tag.data - text.data()) : size_t(e.start_pos.offset);
    };
    // Who made each column: column markup first, then the cells that widen the table.
    std::vector<const GumboElement*> columnMakers;
    std::vector<bool> columnUsed;
    // Slots covered, row by row of the current row group (the rows of earlier groups are done).
    std::vector<std::vector<char>> slots;
    size_t width = 0;
    bool tooLarge = false;
    auto widen = [&](size_t to, const GumboElement* maker) {
        while (width < to) {
            columnMakers.push_back(maker);
            columnUsed.push_back(false);
            ++width;
        }
    };
    for (unsigned i = 0; i < table.children.length && !tooLarge; ++i) {
        const auto* c = static_cast<const GumboNode*>(table.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT)
            continue;
        const GumboElement& part = c->v.element;
        if (width > TableModelMaxSlots) {
            tooLarge = true;
            break;
        }
        if (part.tag == GUMBO_TAG_COLGROUP) {
            const std::vector<const GumboElement*> cols = childElements(part, GUMBO_TAG_COL);
            if (cols.empty())
                widen(width + size_t(std::max(1L, spanOf(part, "span", 1, 1000))), &part);
            for (const GumboElement* col : cols)
                widen(width + size_t(std::max(1L, spanOf(*col, "span", 1, 1000))), col);
            continue;
        }
        if (part.tag != GUMBO_TAG_THEAD && part.tag != GUMBO_TAG_TBODY && part.tag != GUMBO_TAG_TFOOT)
            continue;
        // One row group: its rows, then the cells whose rowspan reaches past them.
        const std::vector<const GumboElement*> rows = childElements(part, GUMBO_TAG_TR);
        const char* groupName = gumbo_normalized_tagname(part.tag);
        slots.assign(rows.size(), std::vector<char>());
        for (size_t y = 0; y < rows.size() && !tooLarge; ++y) {
            const GumboElement& row = *rows[y];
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
                size_t rowspan = rowspanValue == 0 ? rows.size() - y : size_t(std::max(1L, rowspanValue));
                if (y + rowspan > rows.size()) {
                    if (cell.original_tag.data)
                        add(offsetOf(cell), QXEMessageIdContentModel,
                            std::string("Table cell spans past the end of its row group established by a \"") + groupName +
                                "\" element; clipped to the end of the row group.");
                    rowspan = rows.size() - y;
                }
                if (rows.size() * std::max(width, x + colspan) > TableModelMaxSlots) {
                    tooLarge = true;
                    break;
                }
                widen(x + colspan, &cell);
                bool overlap = false;
                for (size_t r = y; r < y + rowspan; ++r) {
                    if (slots[r].size() < x + colspan)
                        slots[r].resize(x + colspan, 0);
                    for (size_t s = x; s < x + colspan; ++s)
                        overlap = overlap || std::exchange(slots[r][s], char(1)) != 0;
                }
                if (overlap && cell.original_tag.data)
                    add(offsetOf(cell), QXEMessageIdContentModel, "Table cell overlaps an earlier table cell.");
                columnUsed[x] = true;
                anchored = true;
                x += colspan;
            }
            if (!anchored && !tooLarge && row.original_tag.data)
                add(offsetOf(row), QXEMessageIdContentModel,
                    "Row " + std::to_string(y + 1) + " of a row group established by a \"" + groupName +
                        "\" element has no cells beginning on it.");
        }
    }
    if (tooLarge)
        return;
    for (size_t x = 0; x < width; ++x)
        if (!columnUsed[x] && columnMakers[x]->original_tag.data) {
            add(offsetOf(*columnMakers[x]), QXEMessageIdContentModel,
                "Table column " + std::to_string(x + 1) + " established by element \"" +
                    gumbo_normalized_tagname(columnMakers[x]->tag) + "\" has no cells beginning in it.");
            // One message for a run of such columns made by one element.
            while (x + 1 < width && !columnUsed[x + 1] && columnMakers[x + 1] == columnMakers[x])
                ++x;
        }
}

}  // namespace qxe
