// The page's layout as its declared styles tell it, for the rules that need sizes, overflow and
// the look of links. Nothing is laid out: a size is known only where the page states it in CSS
// pixels, and what a rule the tree cannot decide may change is left unjudged.
#include "QxeA11yLayout.h"

#include "QxeA11yColours.h"
#include "QxeA11yDom.h"
#include "QxeA11yName.h"
#include "QxeA11yRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <unordered_map>

namespace qxe {

namespace {

constexpr double TargetPx = 24;
constexpr double LinkContrast = 3;

constexpr std::string_view LayoutProperties =
    "width height min-width min-height padding padding-left padding-right padding-top padding-bottom margin margin-left "
    "margin-right margin-top margin-bottom box-sizing display overflow overflow-x overflow-y max-height max-width "
    "text-decoration text-decoration-line border-bottom border font-weight background background-color color";

// Roles whose elements a pointer acts on.
constexpr std::string_view TargetRoles = "button link checkbox radio switch tab menuitem menuitemcheckbox menuitemradio option";

template <typename F>
void eachVisibleElement(const GumboNode& root, F&& f)
{
    std::vector<const GumboNode*> todo{&root};
    while (!todo.empty()) {
        const GumboNode& n = *todo.back();
        todo.pop_back();
        if (&n != &root && (hiddenElement(n) || n.v.element.tag_namespace != GUMBO_NAMESPACE_HTML))
            continue;
        if (&n != &root || n.type != GUMBO_NODE_DOCUMENT)
            f(n);
        const GumboVector& c = n.type == GUMBO_NODE_DOCUMENT ? n.v.document.children : n.v.element.children;
        for (unsigned i = c.length; i-- > 0;)
            if (isElement(*static_cast<const GumboNode*>(c.data[i])))
                todo.push_back(static_cast<const GumboNode*>(c.data[i]));
    }
}

// Whether a text has a letter or digit (a no-break space, U+00A0, is none).
bool lettered(std::string_view t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return true;
        if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) <= 0xBF)
            ++i;  // U+0080..U+00BF: no-break space, signs and punctuation
        else if (c >= 0xC3 && c != 0xE2)  // letters of other scripts; U+2000..U+2FFF are signs
            return true;
    }
    return false;
}

// Whether the element stands in a sentence: its parent has text of its own beside it.
bool inSentence(const GumboNode& n)
{
    const GumboNode* p = n.parent;
    if (!p || !isElement(*p))
        return false;
    const GumboVector& c = p->v.element.children;
    for (unsigned i = 0; i < c.length; ++i) {
        const auto& t = *static_cast<const GumboNode*>(c.data[i]);
        if (t.type == GUMBO_NODE_TEXT && lettered(t.v.text.text))
            return true;
    }
    return false;
}

bool isTarget(const GumboNode& n)
{
    if (hasAttr(n, "disabled"))
        return false;
    switch (n.v.element.tag) {
    case GUMBO_TAG_A:
        return hasAttr(n, "href");
    case GUMBO_TAG_BUTTON: case GUMBO_TAG_SELECT: case GUMBO_TAG_SUMMARY:
        return true;
    case GUMBO_TAG_INPUT:
        return !attrIs(n, "type", "hidden");
    default:
        break;
    }
    const std::string role = explicitRole(n);
    return !role.empty() && inWordList(TargetRoles, role);
}

// One side of a box property ("padding", "left"): the longhand, else the shorthand's value for it.
std::optional<double> side(const DeclaredStyles& s, const GumboNode& n, const std::string& box, int which, bool& undecided)
{
    static constexpr const char* Sides[] = {"top", "right", "bottom", "left"};
    const std::optional<std::string> longhand = s.value(n, box + "-" + Sides[which]);
    const std::optional<std::string> shorthand = s.value(n, box);
    if (!longhand || !shorthand) {
        undecided = true;
        return std::nullopt;
    }
    if (!longhand->empty())
        return DeclaredStyles::pixels(*longhand);
    std::vector<std::string> parts;
    eachHtmlToken(*shorthand, [&](std::string_view p) { parts.emplace_back(p); });
    if (parts.empty())
        return 0.0;
    const size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    return DeclaredStyles::pixels(parts[pick[std::min<size_t>(parts.size(), 4) - 1][which]]);
}

// The declared size of a target in one direction (0 width, 1 height), padding added unless the box
// is sized by its border; none when not stated in pixels.
std::optional<double> extent(const DeclaredStyles& s, const GumboNode& n, int direction, bool& undecided)
{
    const char* size = direction == 0 ? "width" : "height";
    const std::optional<std::string> declared = s.value(n, size), least = s.value(n, direction == 0 ? "min-width" : "min-height");
    const std::optional<std::string> display = s.value(n, "display"), sizing = s.value(n, "box-sizing");
    if (!declared || !least || !display || !sizing) {
        undecided = true;
        return std::nullopt;
    }
    // Width and height do not apply to a link or a span laid out inline.
    const bool inlineBox = (n.v.element.tag == GUMBO_TAG_A || n.v.element.tag == GUMBO_TAG_SPAN) &&
                           (display->empty() || *display == "inline" || *display == "contents");
    std::optional<double> px = inlineBox ? std::nullopt : DeclaredStyles::pixels(*declared);
    if (!px && !inlineBox && declared->empty() && n.v.element.tag == GUMBO_TAG_INPUT && attrIs(n, "type", "image"))
        if (const char* a = attr(n, size))
            px = DeclaredStyles::pixels(std::string(trim(a)) + "px");
    if (!px && n.v.element.tag == GUMBO_TAG_A && n.v.element.children.length == 1) {
        // A link that is only an image is the image's size (a button adds the browser's padding).
        const auto& only = *static_cast<const GumboNode*>(n.v.element.children.data[0]);
        if (isHtmlElement(only, GUMBO_TAG_IMG) || (isElement(only) && only.v.element.tag == GUMBO_TAG_SVG)) {
            const std::optional<std::string> own = s.value(only, size);
            if (!own)
                undecided = true;
            else if (!own->empty())
                px = DeclaredStyles::pixels(*own);
            else if (const char* a = attr(only, size))
                px = DeclaredStyles::pixels(std::string(trim(a)) + "px");
        }
    }
    if (!px)
        return std::nullopt;
    if (*sizing != "border-box") {
        for (int which : {direction == 0 ? 1 : 0, direction == 0 ? 3 : 2})
            *px += side(s, n, "padding", which, undecided).value_or(0);
    }
    if (const std::optional<double> floor = DeclaredStyles::pixels(*least))
        px = std::max(*px, *floor);
    return px;
}

}  // namespace

std::string visibleText(const GumboNode& n)
{
    std::string text;
    std::vector<const GumboNode*> todo{&n};
    while (!todo.empty()) {
        const GumboNode& e = *todo.back();
        todo.pop_back();
        if (e.type == GUMBO_NODE_TEXT || e.type == GUMBO_NODE_WHITESPACE || e.type == GUMBO_NODE_CDATA) {
            text += e.v.text.text;
            text += ' ';
            continue;
        }
        if (!isElement(e) || (&e != &n && hiddenElement(e)))
            continue;
        const GumboVector& c = e.v.element.children;
        for (unsigned i = c.length; i-- > 0;)
            todo.push_back(static_cast<const GumboNode*>(c.data[i]));
    }
    std::string out;
    for (const char c : text)
        if (!isHtmlSpace(c) || (!out.empty() && out.back() != ' '))
            out += isHtmlSpace(c) ? ' ' : c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

namespace {

// The space a table cell that holds the target alone keeps on each side of it: half its table's
// cell spacing (2px unless the table says) and the cell's padding (1px unless it says).
double cellRoom(const GumboNode& target, int alone)
{
    const GumboNode* cell = target.parent;
    if (alone != 1 || !cell || !(isHtmlElement(*cell, GUMBO_TAG_TD) || isHtmlElement(*cell, GUMBO_TAG_TH)))
        return 0;
    const GumboNode* table = cell;
    while (table && isElement(*table) && !isHtmlElement(*table, GUMBO_TAG_TABLE))
        table = table->parent;
    if (!table || !isElement(*table))
        return 0;
    const auto number = [&](const char* name, double none) {
        const char* v = attr(*table, name);
        return v ? std::strtod(v, nullptr) : none;
    };
    return std::max(number("cellspacing", 2), 0.0) / 2 + std::max(number("cellpadding", 1), 0.0);
}

std::string targetName(const GumboNode& n)
{
    const std::string role = roleOf(n);
    return role.empty() ? elementName(n) : role;
}

}  // namespace

void DeclaredStyles::Rules::add(Kept kept)
{
    const size_t index = all.size();
    const Selector::Compound& subject = kept.selector.compounds.back();
    if (!subject.ids.empty())
        byId[subject.ids.front()].push_back(index);
    else if (!subject.classes.empty())
        byClass[subject.classes.front()].push_back(index);
    else if (!subject.type.empty())
        byType[subject.type].push_back(index);
    else
        anyElement.push_back(index);
    all.push_back(std::move(kept));
}

template <typename F>
void DeclaredStyles::Rules::eachAbout(const GumboNode& n, F&& f) const
{
    const auto each = [&](const std::vector<size_t>& list) {
        for (const size_t i : list)
            f(all[i]);
    };
    each(anyElement);
    if (const auto it = byType.find(elementName(n)); it != byType.end())
        each(it->second);
    if (const char* id = attr(n, "id"))
        if (const auto it = byId.find(id); it != byId.end())
            each(it->second);
    if (const char* classes = attr(n, "class"))
        eachHtmlToken(classes, [&](std::string_view c) {
            if (const auto it = byClass.find(std::string(c)); it != byClass.end())
                each(it->second);
        });
}

DeclaredStyles::DeclaredStyles(const GumboNode& root, std::string_view properties) : properties(properties)
{
    unsigned order = 0;
    std::vector<const GumboNode*> todo{&root};
    while (!todo.empty()) {
        const GumboNode& n = *todo.back();
        todo.pop_back();
        const GumboVector& c = n.type == GUMBO_NODE_DOCUMENT ? n.v.document.children : n.v.element.children;
        for (unsigned i = c.length; i-- > 0;)
            if (isElement(*static_cast<const GumboNode*>(c.data[i])))
                todo.push_back(static_cast<const GumboNode*>(c.data[i]));
        if (n.type == GUMBO_NODE_DOCUMENT || !isHtmlElement(n, GUMBO_TAG_STYLE) || !n.v.element.children.length ||
            (attr(n, "media") && !mediaMayBeScreen(attr(n, "media"))))
            continue;
        const auto& t = *static_cast<const GumboNode*>(n.v.element.children.data[0]);
        if (t.type != GUMBO_NODE_TEXT)
            continue;
        for (StyleRule& rule : readStyleSheet(t.v.text.text, properties).rules) {
            for (const StyleDeclaration& d : rule.declarations)
                inRules.insert(d.property);
            Selector selector = parseSelector(rule.selector);
            if (selector.state)
                continue;  // the resting state is judged
            if (selector.decided && !rule.conditional)
                rules.add({std::move(selector), std::move(rule.declarations), order++});
            else if (Selector loose = selector.decided ? selector : looseSubject(rule.selector); loose.decided)
                undecided.add({std::move(loose), std::move(rule.declarations), order++});
        }
    }
}

std::optional<std::string> DeclaredStyles::value(const GumboNode& n, std::string_view property) const
{
    if (!inRules.count(property) && !hasAttr(n, "style"))
        return std::string();  // nothing declares it: asked of most elements, said at once
    using Rank = std::tuple<bool, bool, unsigned, unsigned>;  // important, own attribute, specificity, order
    std::optional<Rank> best;
    std::string won;
    const auto offer = [&](const StyleDeclaration& d, Rank rank) {
        if (d.property == property && (!best || rank > *best))
            best = rank, won = d.value;
    };
    const auto declares = [&](const Kept& k) {
        return std::any_of(k.declarations.begin(), k.declarations.end(), [&](const StyleDeclaration& d) { return d.property == property; });
    };
    bool unknown = false;
    undecided.eachAbout(n, [&](const Kept& k) { unknown = unknown || (declares(k) && selectorMatches(k.selector, n)); });
    if (unknown)
        return std::nullopt;
    rules.eachAbout(n, [&](const Kept& k) {
        if (declares(k) && selectorMatches(k.selector, n))
            for (const StyleDeclaration& d : k.declarations)
                offer(d, Rank{d.important, false, k.selector.specificity, k.order});
    });
    if (const char* style = attr(n, "style"))
        for (const StyleDeclaration& d : readDeclarations(style, properties))
            offer(d, Rank{d.important, true, 0, 0});
    return lowerAsciiCopy(trim(won));
}

std::string pxText(double px)
{
    // Rounded by hand: the engine binds no maths library.
    const auto tenths = static_cast<long long>(std::fabs(px) * 10 + 0.5);
    return (px < 0 && tenths ? "-" : "") + std::to_string(tenths / 10) +
           (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

std::optional<double> DeclaredStyles::pixels(std::string_view value)
{
    const std::string v(trim(value));
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    if (v.empty() || end == v.c_str())
        return std::nullopt;
    const std::string_view unit = trim(end);
    if (unit == "px" || (unit.empty() && number == 0))
        return number;
    if (unit == "em" || unit == "rem")
        return number * RootFontPx;
    return std::nullopt;
}

std::vector<SmallTarget> smallTargets(const GumboNode& root)
{
    const DeclaredStyles styles(root, LayoutProperties);
    std::vector<const GumboNode*> targets;
    std::unordered_map<const GumboNode*, int> near;  // targets under each parent and grandparent
    eachVisibleElement(root, [&](const GumboNode& n) {
        if (!isTarget(n))
            return;
        targets.push_back(&n);
        if (n.parent)
            ++near[n.parent];
        if (n.parent && n.parent->parent)
            ++near[n.parent->parent];
    });
    std::vector<SmallTarget> out;
    for (const GumboNode* n : targets) {
        const GumboNode* grand = n->parent ? n->parent->parent : nullptr;
        if ((n->v.element.tag == GUMBO_TAG_A && inSentence(*n)) || (near[n->parent] < 2 && (!grand || near[grand] < 2)))
            continue;  // a link in a sentence, or a target with no other near it
        bool undecided = false;
        std::string detail;
        for (int direction : {0, 1}) {
            const std::optional<double> px = extent(styles, *n, direction, undecided);
            if (!px || undecided)
                continue;
            const double margins = std::min(side(styles, *n, "margin", direction == 0 ? 1 : 0, undecided).value_or(0),
                                            side(styles, *n, "margin", direction == 0 ? 3 : 2, undecided).value_or(0)) +
                                   cellRoom(*n, near[n->parent]);
            if (*px + 2 * std::max(margins, 0.0) < TargetPx && !undecided)
                detail = pxText(*px) + "px " + (direction == 0 ? "wide" : "high");
            if (!detail.empty())
                break;
        }
        if (!detail.empty() && !undecided)
            out.push_back({n, targetName(*n) + " is " + detail});
    }
    return out;
}

namespace {

bool focusable(const GumboNode& n)
{
    bool found = false;
    eachVisibleElement(n, [&](const GumboNode& e) { found = found || inFocusOrder(e) || hasAttr(e, "tabindex"); });
    return found;
}

bool scrolls(const std::optional<std::string>& overflow)
{
    return overflow && (overflow->starts_with("auto") || overflow->starts_with("scroll"));
}

// A region whose overflow scrolls within a stated size, and that neither takes the focus nor holds
// anything that does: keyboard users cannot scroll it.
bool unscrollableByKeys(const DeclaredStyles& s, const GumboNode& n)
{
    const std::optional<std::string> both = s.value(n, "overflow");
    const std::optional<std::string> x = s.value(n, "overflow-x"), y = s.value(n, "overflow-y");
    const auto bounded = [&](const char* size, const char* most) {
        const std::optional<std::string> a = s.value(n, size), b = s.value(n, most);
        return (a && DeclaredStyles::pixels(*a)) || (b && DeclaredStyles::pixels(*b));
    };
    const bool vertical = (scrolls(both) || scrolls(y)) && bounded("height", "max-height");
    const bool horizontal = (scrolls(both) || scrolls(x)) && bounded("width", "max-width");
    return (vertical || horizontal) && !visibleText(n).empty() && !focusable(n);
}

// Whether a border or a background marks the element out (undecided counts as marked).
bool boxed(const DeclaredStyles& s, const GumboNode& e)
{
    for (const char* cue : {"border-bottom", "border", "background", "background-color"}) {
        const std::optional<std::string> v = s.value(e, cue);
        if (!v || (!v->empty() && *v != "none" && *v != "0" && *v != "transparent"))
            return true;
    }
    return false;
}

// Whether a cue other than colour (an underline, a border, weight, a background) marks the link.
bool markedBeyondColour(const DeclaredStyles& s, const GumboNode& link)
{
    const std::optional<std::string> decoration = s.value(link, "text-decoration"), line = s.value(link, "text-decoration-line");
    if (!decoration || !line)
        return true;  // undecided: not judged
    const std::string& said = line->empty() ? *decoration : *line;
    if (said.empty() || said.find("none") == std::string::npos)
        return true;
    if (boxed(s, link))
        return true;
    const std::optional<std::string> weight = s.value(link, "font-weight");
    return !weight || (!weight->empty() && *weight != "normal" && *weight != "400" && *weight != "inherit");
}

// The element a link's text is drawn in: the one element the link wraps all its text in (a
// button-like span of a navigation bar), else the link itself.
const GumboNode& faceOf(const GumboNode& link)
{
    const GumboNode* only = nullptr;
    for (unsigned i = 0; i < link.v.element.children.length; ++i) {
        const GumboNode* c = static_cast<const GumboNode*>(link.v.element.children.data[i]);
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_CDATA)
            return link;
        if (c->type == GUMBO_NODE_ELEMENT || c->type == GUMBO_NODE_TEMPLATE) {
            if (only)
                return link;
            only = c;
        }
    }
    return only ? *only : link;
}

// The colour the element's text is drawn in: its own, else (`inherited`) its nearest ancestor's,
// else `fallback`; none when a value is not a colour the page alone decides.
std::optional<Colour> textColour(const DeclaredStyles& s, const GumboNode& n, bool inherited, const Colour& fallback)
{
    for (const GumboNode* e = &n; e && isElement(*e); e = inherited ? e->parent : nullptr) {
        const std::optional<std::string> v = s.value(*e, "color");
        if (!v)
            return std::nullopt;
        if (!v->empty())
            return parseColour(*v);
    }
    return fallback;
}

}  // namespace

void checkLayout(const GumboNode& document, std::string_view text, std::vector<ConformanceFinding>& out)
{
    for (const SmallTarget& t : smallTargets(document))
        out.push_back(a11yFinding(A11yRule::TargetSize, tagOffset(*t.node, text), t.detail));
    const DeclaredStyles styles(document, LayoutProperties);
    eachVisibleElement(document, [&](const GumboNode& n) {
        if (n.v.element.tag != GUMBO_TAG_A && !isTarget(n) && unscrollableByKeys(styles, n)) {
            out.push_back(a11yFinding(A11yRule::ScrollableRegionFocusable, tagOffset(n, text), elementName(n)));
            return;
        }
        if (!isHtmlElement(n, GUMBO_TAG_A) || !hasAttr(n, "href") || !inSentence(n) || markedBeyondColour(styles, n))
            return;
        const GumboNode& face = faceOf(n);
        if (&face != &n && boxed(styles, face))
            return;
        // Browsers draw a link in their own blue unless the page colours it (or the element its
        // text is drawn in).
        std::optional<Colour> link = textColour(styles, n, false, Colour{0, 0, 238, 1});
        if (&face != &n && link) {
            const std::optional<std::string> own = styles.value(face, "color");
            if (!own)
                return;
            if (!own->empty())
                link = parseColour(*own);
        }
        const std::optional<Colour> around = n.parent ? textColour(styles, *n.parent, true, Colour{0, 0, 0, 1}) : std::nullopt;
        if (!link || !around || link->alpha < 1 || around->alpha < 1)
            return;
        const double ratio = contrastRatio(*link, *around);
        if (ratio + 1e-9 >= LinkContrast)
            return;
        char detail[96];
        std::snprintf(detail, sizeof detail, "%.2f:1 (%s against %s)", double(long(ratio * 100)) / 100,
                      colourText(*link).c_str(), colourText(*around).c_str());
        out.push_back(a11yFinding(A11yRule::LinkInTextBlock, tagOffset(n, text), detail));
    });
}

}  // namespace qxe
