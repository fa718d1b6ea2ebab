// Finding the JSON blocks of a page in the tree gumbo built.
#include "QxeJsonPageBlocks.h"

#include "QxeText.h"

#include <gumbo.h>

#include <cstring>

namespace qxe {

bool jsonScriptType(const char* type)
{
    if (!type)
        return false;
    const std::string t = lowerAsciiCopy(trim(std::string_view(type)));
    if (t == "importmap" || t == "speculationrules")
        return true;
    // A JSON MIME type: application/json, text/json, or any subtype ending in "+json".
    const std::string essence = std::string(trim(std::string_view(t).substr(0, t.find(';'))));
    return essence == "application/json" || essence == "text/json" ||
           (essence.size() > 5 && essence.ends_with("+json") && essence.find('/') != std::string::npos);
}

void collectJsonBlock(const GumboNode& node, std::string_view text, std::vector<PageJsonBlock>& out)
{
    const GumboElement& e = node.v.element;
    if (e.tag_namespace != GUMBO_NAMESPACE_HTML)
        return;
    const GumboAttribute* type = gumbo_get_attribute(&e.attributes, "type");
    if (!type || !jsonScriptType(type->value) || gumbo_get_attribute(&e.attributes, "src"))
        return;
    auto inText = [&](const char* p) { return p && p >= text.data() && p <= text.data() + text.size(); };
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
        if ((child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) && inText(child->v.text.original_text.data)) {
            const GumboText& t = child->v.text;
            out.push_back({size_t(t.original_text.data - text.data()), std::string(t.original_text.data, t.original_text.length)});
            return;
        }
    }
    // An empty block is no JSON either: said where its start tag ends.
    if (inText(e.original_tag.data))
        out.push_back({size_t(e.original_tag.data - text.data()) + e.original_tag.length, std::string()});
}

}  // namespace qxe
