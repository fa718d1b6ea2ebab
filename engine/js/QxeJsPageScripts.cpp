// Finding the scripts of a page in the tree gumbo built.
#include "QxeJsPageScripts.h"

#include "QxeText.h"

#include <gumbo.h>

#include <cstring>

namespace qxe {

namespace {

// The types a browser runs as a classic script (the HTML standard's JavaScript MIME type essence
// matches); "module" is a module; anything else is data.
constexpr std::string_view JavaScriptTypes[] = {
    "application/ecmascript", "application/javascript", "application/x-ecmascript", "application/x-javascript",
    "text/ecmascript", "text/javascript", "text/javascript1.0", "text/javascript1.1", "text/javascript1.2",
    "text/javascript1.3", "text/javascript1.4", "text/javascript1.5", "text/jscript", "text/livescript",
    "text/x-ecmascript", "text/x-javascript"};

// Returns the first attribute with exactly this name, or null when there is none; the pointer
// belongs to gumbo's tree. A namespaced attribute such as xlink:href does not count.
const GumboAttribute* scriptAttribute(const GumboElement& e, const char* name)
{
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (a->attr_namespace == GUMBO_ATTR_NAMESPACE_NONE && std::strcmp(a->name, name) == 0)
            return a;
    }
    return nullptr;
}

// -1: not a script to run; else its kind.
int scriptKind(const GumboElement& e)
{
    const GumboAttribute* type = scriptAttribute(e, "type");
    if (!type)
        return PageScript::Classic;
    // Case and surrounding blanks do not matter, so " Text/JavaScript " is classic. The whole
    // value has to match, so "text/javascript; charset=utf-8" finds no entry and gives -1.
    const std::string_view t = trim(std::string_view(type->value));
    if (t.empty())
        return PageScript::Classic;
    if (iequals(t, "module"))
        return PageScript::Module;
    for (std::string_view known : JavaScriptTypes)
        if (iequals(t, known))
            return PageScript::Classic;
    // Classic is 0 in the enum, so "not a script" needs a negative value; callers test for kind <
    // 0.
    return -1;
}

// The subtraction only means something when original_value points into text, so callers check
// insideText first. Gumbo's original value includes its quotes: if the opening quote is at byte
// 12, the result is 13; an unquoted value starts right at its offset.
size_t valueOffset(const GumboAttribute& a, std::string_view text)
{
    size_t offset = size_t(a.original_value.data - text.data());
    if (a.original_value.length > 0 && (a.original_value.data[0] == '"' || a.original_value.data[0] == '\''))
        ++offset;
    return offset;
}

// The end itself is accepted, since an empty range may begin there. Null is refused.
bool insideText(const char* p, std::string_view text)
{
    return p && p >= text.data() && p <= text.data() + text.size();
}

}  // namespace

// The node must be an element, because v.element is read without checking the node's type. Results
// are appended to out: first those from attributes, then the element's own script.
void collectPageScripts(const GumboNode& node, const std::string& name, std::string_view text, std::vector<PageScript>& out)
{
    const GumboElement& e = node.v.element;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (a->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE || !insideText(a->original_value.data, text) ||
            a->original_value.length == 0)
            continue;
        const size_t offset = valueOffset(*a, text);
        // An attribute named just "on" is no handler; name[2] is then the terminating zero.
        if (std::strncmp(a->name, "on", 2) == 0 && a->name[2] && e.tag_namespace == GUMBO_NAMESPACE_HTML) {
            out.push_back({offset, a->value, PageScript::Handler});
            continue;
        }
        if (std::strcmp(a->name, "href") && std::strcmp(a->name, "src") && std::strcmp(a->name, "action") &&
            std::strcmp(a->name, "formaction"))
            continue;
        const std::string_view value(a->value);
        // In " javascript:f()" lead is 1 and the scheme takes 11 characters, so the script is what
        // follows the first 12. The npos test has to come first, because substr throws on a
        // position past the end.
        const size_t lead = value.find_first_not_of(" \t\n\f\r");
        if (lead == std::string_view::npos || !istartsWith(value.substr(lead), "javascript:"))
            continue;
        // The URL's script is percent-decoded, as a browser runs it.
        const std::string script = percentDecoded(value.substr(lead + 11));
        out.push_back({offset + lead + 11, script, PageScript::Url});
    }
    if (name != "script" || e.tag_namespace != GUMBO_NAMESPACE_HTML)
        return;
    const int kind = scriptKind(e);
    // A src attribute settles the matter even when it yields nothing, as for a module: the
    // element's own text is then not collected.
    if (const GumboAttribute* src = scriptAttribute(e, "src")) {
        if (kind == PageScript::Classic && insideText(src->original_value.data, text))
            out.push_back({valueOffset(*src, text), src->value, PageScript::Source});
        return;
    }
    // Gumbo keeps a script's raw text in a single child; an empty script has none and gives no
    // entry.
    if (e.children.length != 1)
        return;
    const auto* child = static_cast<const GumboNode*>(e.children.data[0]);
    if (kind < 0 || (child->type != GUMBO_NODE_TEXT && child->type != GUMBO_NODE_WHITESPACE && child->type != GUMBO_NODE_CDATA))
        return;
    const GumboText& t = child->v.text;
    if (!insideText(t.original_text.data, text))
        return;
    // A script element holds raw text: the source as written.
    out.push_back({size_t(t.original_text.data - text.data()), std::string(t.original_text.data, t.original_text.length),
                   static_cast<PageScript::Kind>(kind)});
}

}  // namespace qxe
