// Finding the style sheets of a page in the tree gumbo built.
#include "QxeCssPageStyles.h"

#include <gumbo.h>

#include <cstring>

namespace qxe {

// Appends to out the CSS that one element carries, first its style attribute and then, for an
// element named style, its single text child, each with a byte offset found by subtracting the
// start of text from gumbo's pointer, so text must be the very buffer gumbo parsed.
void collectPageStyles(const GumboNode& node, const std::string& name, std::string_view text, std::vector<PageStyle>& out)
{
    const GumboElement& e = node.v.element;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (a->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE || std::strcmp(a->name, "style") != 0 || !a->original_value.data)
            continue;
        size_t offset = size_t(a->original_value.data - text.data());
        // gumbo's original_value still has its quotes: for style="color:red" the offset moves one
        // byte on, to the c, while an unquoted value already starts there.
        if (a->original_value.length > 0 && (a->original_value.data[0] == '"' || a->original_value.data[0] == '\''))
            ++offset;
        out.push_back({offset, a->value, true});
    }
    if (name != "style" || e.children.length != 1)
        return;
    const auto* child = static_cast<const GumboNode*>(e.children.data[0]);
    if (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE && child->type != GUMBO_NODE_CDATA)
        return;
    const GumboText& t = child->v.text;
    // The subtraction below needs a pointer into text; a child without one gives no sheet.
    if (!t.original_text.data || t.original_text.data < text.data() || t.original_text.data > text.data() + text.size())
        return;
    // HTML's style element holds raw text: the source as written. SVG's has its character
    // references resolved.
    const size_t offset = size_t(t.original_text.data - text.data());
    if (e.tag_namespace == GUMBO_NAMESPACE_HTML)
        out.push_back({offset, std::string(t.original_text.data, t.original_text.length), false});
    else
        out.push_back({offset, t.text, false});
}

}  // namespace qxe
