// Accessible names by the Accessible Name and Description Computation and HTML's mapping of it:
// each step in the computation's order, the contents walked as far as a name needs (a name is
// long enough to say something long before a large container's text is read).
#include "QxeA11yName.h"
#include "QxeConformanceRules.h"

#include "QxeA11yDom.h"
#include "QxeText.h"

namespace qxe {

namespace {

// A name is read this far: enough to tell an empty one and to compare short ones.
constexpr size_t NameEnough = 400;
// Contents are read this deep.
constexpr int DeepestContents = 48;

// The words are split at spaces, so each literal needs its space at the break: without the one
// after "option" the list would hold "optionradio" and neither role would match.
constexpr std::string_view ContentRoles =
    "button cell checkbox columnheader gridcell heading link menuitem menuitemcheckbox menuitemradio option "
    "radio row rowheader switch tab tooltip treeitem legend caption";

// Elements whose box breaks the text around it (their names are set apart by spaces).
bool inlineElement(GumboTag tag)
{
    // Tags listed here run on with the text and the rest, img and button among them, are set
    // apart: "<b>a</b>b" reads "ab", while "<div>a</div>b" reads "a b".
    switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_ABBR: case GUMBO_TAG_B: case GUMBO_TAG_BDI: case GUMBO_TAG_BDO:
    case GUMBO_TAG_CITE: case GUMBO_TAG_CODE: case GUMBO_TAG_DATA: case GUMBO_TAG_DFN: case GUMBO_TAG_EM:
    case GUMBO_TAG_I: case GUMBO_TAG_KBD: case GUMBO_TAG_MARK: case GUMBO_TAG_Q: case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP: case GUMBO_TAG_SMALL: case GUMBO_TAG_SPAN: case GUMBO_TAG_STRONG: case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP: case GUMBO_TAG_TIME: case GUMBO_TAG_U: case GUMBO_TAG_VAR: case GUMBO_TAG_FONT:
        return true;
    default:
        return false;
    }
}

// Collapses across calls as well as within one, because it looks at the last character already in
// the output: "a " followed by " b" gives "a b". White space at the very start is dropped, and the
// length is tested before each byte.
void appendCollapsed(std::string& out, std::string_view s)
{
    for (const char c : s) {
        if (out.size() >= NameEnough)
            return;
        if (isHtmlSpace(c)) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
}

// Only spaces and no-break spaces ("&nbsp;" in an empty cell or button) name nothing: browsers
// and assistive technology give such an element no name.
bool blankName(std::string_view s)
{
    for (size_t k = 0; k < s.size(); ++k)
        if (s[k] != ' ' && !(s.substr(k, 2) == "\xC2\xA0" && ++k))
            return false;
    return true;
}

// The last step for a computed name: takes off the space a spaced element leaves at the end, then
// turns a name of nothing but blanks into "", so that callers need only test for an empty string.
std::string finished(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (blankName(s))
        s.clear();
    return s;
}

// Holds a reference to the page, so the page must outlive it. The methods call one another
// recursively: name() asks labelledBy(), native() and contents(), and these come back to name() or
// contents() with a greater depth, which is what ends the recursion in deep markup.
class Namer {
public:
    explicit Namer(const A11yPage& page) : page(page) {}
    A11yName name(const GumboNode& n, const GumboNode* skip, bool root, bool inLabelledBy, int depth);

private:
    std::string contents(const GumboNode& n, const GumboNode* skip, bool inLabelledBy, int depth);
    bool labelledBy(const GumboNode& n, A11yName& out, int depth);
    bool native(const GumboNode& n, const std::string& role, A11yName& out, int depth);
    std::string labels(const GumboNode& control, int depth);
    std::string childOf(const GumboNode& n, GumboTag tag, GumboNamespaceEnum ns, int depth);
    const A11yPage& page;
};

// Joins the text nodes and the names of the child elements in document order. The skipped node is
// the control whose label is being read: its own value must not become part of its label.
std::string Namer::contents(const GumboNode& n, const GumboNode* skip, bool inLabelledBy, int depth)
{
    std::string out;
    if (depth > DeepestContents)
        return out;
    const GumboVector& children = n.v.element.children;
    for (unsigned i = 0; i < children.length && out.size() < NameEnough; ++i) {
        const auto& c = *static_cast<const GumboNode*>(children.data[i]);
        if (c.type == GUMBO_NODE_TEXT || c.type == GUMBO_NODE_WHITESPACE || c.type == GUMBO_NODE_CDATA) {
            appendCollapsed(out, c.v.text.text);
            continue;
        }
        if (!isElement(c) || &c == skip)
            continue;
        const bool spaced = !inlineElement(c.v.element.tag);
        if (spaced)
            appendCollapsed(out, " ");
        appendCollapsed(out, name(c, skip, false, inLabelledBy, depth + 1).text);
        if (spaced)
            appendCollapsed(out, " ");
    }
    return out;
}

// Referenced elements are named in the order the attribute lists them, and ids the page lacks are
// passed over. They are named with inLabelledBy set, so their own aria-labelledby is not followed
// and two elements that name each other cannot loop. When false is returned, the output may
// already carry LabelledBy as its source.
bool Namer::labelledBy(const GumboNode& n, A11yName& out, int depth)
{
    const char* ids = attr(n, "aria-labelledby");
    if (!ids)
        return false;
    std::string text;
    eachHtmlToken(ids, [&](std::string_view id) {
        if (const auto it = page.ids.find(id); it != page.ids.end()) {
            appendCollapsed(text, " ");
            appendCollapsed(text, name(*it->second, nullptr, true, true, depth + 1).text);
        }
    });
    out.text = finished(std::string(trim(text)));
    out.from = NameFrom::LabelledBy;
    return !out.text.empty();
}

// The text of the first child element of `tag` (a legend, a caption, an SVG's title).
std::string Namer::childOf(const GumboNode& n, GumboTag tag, GumboNamespaceEnum ns, int depth)
{
    const GumboVector& children = n.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto& c = *static_cast<const GumboNode*>(children.data[i]);
        if (isElement(c) && c.v.element.tag == tag && c.v.element.tag_namespace == ns)
            return finished(contents(c, nullptr, false, depth + 1));
    }
    return std::string();
}

// The names of the labels of a form control: those whose for names it, and the one around it.
std::string Namer::labels(const GumboNode& control, int depth)
{
    std::string text;
    // A label's for means the first element with that id, so a later element that repeats the id
    // gets nothing from it. The space added after each label keeps the texts of several labels
    // apart.
    if (const char* id = attr(control, "id"); id && *id)
        if (const auto it = page.labelsFor.find(id); it != page.labelsFor.end())
            for (const GumboNode* label : it->second)
                if (page.ids.count(id) && page.ids.at(id) == &control)
                    appendCollapsed(text, contents(*label, &control, false, depth + 1) + " ");
    if (page.labelsWithoutFor) {
        int up = 0;
        // The nearest label around the control decides, and the climb stops there. If that label
        // has a for attribute it is not read here: it counts through labelsFor when it names this
        // control, and reading it again would double the text.
        for (const GumboNode* p = control.parent; p && isElement(*p) && up < 256; p = p->parent, ++up)
            if (isHtmlElement(*p, GUMBO_TAG_LABEL)) {
                if (!hasAttr(*p, "for"))
                    appendCollapsed(text, contents(*p, &control, false, depth + 1));
                break;
            }
    }
    return finished(std::string(trim(text)));
}

// Tries the sources the element's own language gives. True ends the search, even with an empty
// name for alt=""; false lets name() go on to contents, title and placeholder.
bool Namer::native(const GumboNode& n, const std::string& role, A11yName& out, int depth)
{
    const GumboElement& e = n.v.element;
    const auto take = [&out](std::string text, NameFrom from) {
        out = A11yName{finished(std::string(trim(text))), from};
        return !out.text.empty();
    };
    if (e.tag_namespace == GUMBO_NAMESPACE_SVG)
        return e.tag != GUMBO_TAG_TITLE && take(childOf(n, GUMBO_TAG_TITLE, GUMBO_NAMESPACE_SVG, depth), NameFrom::Caption);
    if (e.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    const std::string own = explicitRole(n);
    // A presentational role is ignored on an element in the focus order, since users still reach
    // it; there the alt text counts as usual.
    const bool presentational = (own == "presentation" || own == "none") && !inFocusOrder(n);
    (void)role;
    switch (e.tag) {
    case GUMBO_TAG_IMG: case GUMBO_TAG_AREA:
        if (const char* alt = attr(n, "alt"); alt && !presentational) {
            take(alt, NameFrom::Alt);
            return true;  // alt="" names the image as decoration: nothing more is looked for
        }
        return false;
    case GUMBO_TAG_INPUT: {
        const std::string type = lowerAsciiCopy(trim(attr(n, "type") ? attr(n, "type") : ""));
        if (type == "image")
            return take(attr(n, "alt") ? attr(n, "alt") : "", NameFrom::Alt);
        if (type == "button" || type == "submit" || type == "reset") {
            // A value attribute settles the matter even when empty, so value="" on a submit button
            // does not bring back "Submit". Without the attribute, submit and reset have default
            // names and a plain button has none.
            if (const char* value = attr(n, "value"))
                return take(value, NameFrom::Value);
            return type != "button" && take(type == "submit" ? "Submit" : "Reset", NameFrom::Default);
        }
        return take(labels(n, depth), NameFrom::Label);
    }
    case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_METER: case GUMBO_TAG_PROGRESS:
    case GUMBO_TAG_OUTPUT: case GUMBO_TAG_BUTTON:
        return take(labels(n, depth), NameFrom::Label);
    case GUMBO_TAG_FIELDSET:
        return take(childOf(n, GUMBO_TAG_LEGEND, GUMBO_NAMESPACE_HTML, depth), NameFrom::Caption);
    case GUMBO_TAG_FIGURE:
        return take(childOf(n, GUMBO_TAG_FIGCAPTION, GUMBO_NAMESPACE_HTML, depth), NameFrom::Caption);
    case GUMBO_TAG_TABLE:
        return take(childOf(n, GUMBO_TAG_CAPTION, GUMBO_NAMESPACE_HTML, depth), NameFrom::Caption);
    default:
        return false;
    }
}

// The order of the steps is the precedence of the sources, so moving one changes names. root is
// true for the element asked about and for those aria-labelledby refers to; these are read even
// when hidden, but hidden elements inside them are still left out.
A11yName Namer::name(const GumboNode& n, const GumboNode* skip, bool root, bool inLabelledBy, int depth)
{
    A11yName out;
    if (!isElement(n) || depth > DeepestContents)
        return out;
    // Hidden content adds nothing, unless a labelledby names it.
    if (!root && hiddenElement(n))
        return out;
    if (!inLabelledBy && labelledBy(n, out, depth))
        return out;
    const GumboElement& e = n.v.element;
    // A control inside a label's contents gives its value.
    if (!root && e.tag_namespace == GUMBO_NAMESPACE_HTML && (e.tag == GUMBO_TAG_INPUT || e.tag == GUMBO_TAG_TEXTAREA)) {
        const char* type = attr(n, "type");
        // A missing type counts as a text field. The value is the answer even when empty, so an
        // aria-label on a field inside a label is not read.
        if (!type || !inWordList("button submit reset image checkbox radio", lowerAsciiCopy(type)))
            return A11yName{finished(std::string(trim(attr(n, "value") ? attr(n, "value") : ""))), NameFrom::Value};
    }
    if (const char* label = attr(n, "aria-label"); label && !trim(label).empty()) {
        out.text = finished([&] { std::string s; appendCollapsed(s, trim(label)); return s; }());
        out.from = NameFrom::AriaLabel;
        return out;
    }
    const std::string role = roleOf(n);
    if (native(n, role, out, depth) || out.from == NameFrom::Alt)
        return out;
    // The steps before may have set a source without finding any text, so the result is cleared
    // before the next ones.
    out = A11yName{};
    // Below the root any element passes on its text, whatever its role; the root does so only if
    // its role is named from contents, it is a summary, or a labelledby refers to it.
    if (!root || inLabelledBy || namedFromContents(role) || (e.tag == GUMBO_TAG_SUMMARY && e.tag_namespace == GUMBO_NAMESPACE_HTML)) {
        out.text = finished(std::string(trim(contents(n, skip, inLabelledBy, depth))));
        if (!out.text.empty()) {
            out.from = NameFrom::Contents;
            return out;
        }
    }
    const bool svg = e.tag_namespace == GUMBO_NAMESPACE_SVG;
    for (const auto& [attribute, from] : {std::pair{"title", NameFrom::Title}, std::pair{"placeholder", NameFrom::Placeholder}})
        if (const char* t = attr(n, attribute); t && !trim(t).empty() && !(svg && from == NameFrom::Placeholder)) {
            out.text.clear();
            appendCollapsed(out.text, trim(t));
            out.text = finished(std::move(out.text));
            out.from = from;
            return out;
        }
    return A11yName{};
}

}  // namespace

// The maps keep views of the attribute strings and pointers to the nodes, not copies, so the
// parsed tree must outlive the page.
void A11yPage::collect(const GumboNode& document)
{
    std::vector<const GumboNode*> todo{&document};
    while (!todo.empty()) {
        const GumboNode& n = *todo.back();
        todo.pop_back();
        const GumboVector& children = n.type == GUMBO_NODE_DOCUMENT ? n.v.document.children : n.v.element.children;
        // Children are pushed last to first so that they are popped in document order. The ids map
        // depends on this: emplace keeps the entry already there, which must be the first element
        // with the id.
        for (unsigned i = children.length; i-- > 0;)
            if (isElement(*static_cast<const GumboNode*>(children.data[i])))
                todo.push_back(static_cast<const GumboNode*>(children.data[i]));
        if (n.type == GUMBO_NODE_DOCUMENT)
            continue;
        if (const char* id = attr(n, "id"); id && *id) {
            ids.emplace(id, &n);
            ++idCounts[id];
        }
        if (isHtmlElement(n, GUMBO_TAG_LABEL)) {
            if (const char* f = attr(n, "for"))
                labelsFor[f].push_back(&n);
            else
                labelsWithoutFor = true;
        }
    }
}

A11yName accessibleName(const GumboNode& element, const A11yPage& page)
{
    return Namer(page).name(element, nullptr, true, false, 0);
}

bool namedFromContents(std::string_view role)
{
    return !role.empty() && inWordList(ContentRoles, role);
}

std::string implicitRole(const GumboNode& n)
{
    if (!isElement(n))
        return std::string();
    // The markup check's table; a generic element has no role the checks here ask about.
    const char* role = implicitAriaRole(n);
    // A null role and "generic" both become "", so callers have one value to test for no role.
    return role && std::string_view(role) != "generic" ? role : "";
}

std::string roleOf(const GumboNode& n)
{
    std::string role = explicitRole(n);
    return role.empty() ? implicitRole(n) : role;
}

}  // namespace qxe
