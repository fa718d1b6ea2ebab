// Elements of the tree and their content: content models, descendants a content forbids, table
// parts, definition lists, text foster-parented out of a table.
#include "QxeTreeCheck.h"

#include "QxeConformanceForeign.h"
#include "QxeConformanceValues.h"
#include "QxeCssPageStyles.h"
#include "QxeJsonPageBlocks.h"
#include "QxeJsPageScripts.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeValueSyntaxes.h"

#include "qxeapi.h"
#include "QxeText.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <type_traits>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe::treecheck {

namespace {

// ---- Tables of the standard -------------------------------------------------------------------

struct Forbidden {
    // An element may be named in the sets of more rows than one: checkForbiddenDescendants goes on
    // to the next row after a match, so it would then get a message from each of those rows.
    names::ElementSet elements;
    // One open ancestor out of this set is enough, at any depth. A name added here must also be
    // counted in restrictingOpen, since checkForbiddenDescendants looks for ancestors there and a
    // name it does not hold leaves the row silent.
    names::ElementSet ancestors;
};
// A row forbids each of its elements below each of its ancestors, so the first covers a header in
// a footer as well as a footer in a th. A name in both sets of a row, such as dfn, may not be
// nested in itself.
constexpr Forbidden ForbiddenDescendants[] = {
    {"header footer", "header footer address th"},
    {"h1 h2 h3 h4 h5 h6 hgroup article aside nav section", "address th"},
    {"address", "address"},
    {"dfn", "dfn"},
    {"progress", "progress"},
    {"meter", "meter"},
    {"label", "label"},
    {"table", "caption"},
};
// What a div that groups a dl's terms and values may hold.
constexpr names::ElementSet DivInDl = "dt dd script template";

// A valid custom element name: a lower-case ASCII letter first, a hyphen, and none of the names
// SVG and MathML took before custom elements existed.
bool customElementName(std::string_view n)
{
    // The first letter is tested as a byte range, so an upper-case or non-ASCII start fails, and
    // the empty test has to come before n[0]. "my-list" passes, "list" fails for want of a hyphen,
    // "1-list" for its first character.
    if (n.empty() || n[0] < 'a' || n[0] > 'z' || n.find('-') == std::string_view::npos)
        return false;
    // These names pass the letter and hyphen tests above, so they have to be ruled out by list.
    // Without it font-face written in plain HTML would be taken for a custom element and element()
    // would not report it as unrecognized.
    return !inWordList("annotation-xml color-profile font-face font-face-src font-face-uri font-face-format "
                       "font-face-name missing-glyph",
                       n);
}

// Interactive content, which may not be a descendant of a or button.
constexpr names::ElementSet AlwaysInteractive = "a button details embed iframe label select textarea";
// Decides by name first and by attributes after that, from the element alone; whether it stands in
// an a or a button is the caller's question.
bool interactive(const std::string& name, const GumboElement& e)
{
    if (AlwaysInteractive.has(name))
        return true;
    // An input is settled by its type and does not reach the tabindex test: without a type it
    // counts as interactive, with type hidden in any letter case it does not, even if it has a
    // tabindex.
    if (name == "input") {
        const char* type = attribute(e, "type");
        return !type || lowerAsciiCopy(type) != "hidden";
    }
    // Without the attribute these names fall through to the last test instead of returning false,
    // so a video without controls still counts when it has a tabindex.
    if ((name == "audio" || name == "video") && attribute(e, "controls"))
        return true;
    if ((name == "img" || name == "object") && attribute(e, "usemap"))
        return true;
    // The presence of the attribute decides, not its number: tabindex="-1" makes a span
    // interactive here too.
    return attribute(e, "tabindex") != nullptr;
}

}  // namespace

// A table's parts in their order: a caption, column groups, a head, bodies or rows, a foot.
void Checker::tableParts(const GumboElement& table)
{
    // The highest part number met so far. It does not go down again, which is what lets one
    // comparison find a part that comes too late.
    int stage = 0;  // 1 caption, 2 colgroup, 3 thead, 4 tbody or tr, 5 tfoot
    for (unsigned i = 0; i < table.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(table.children.data[i]);
        // Text, comments and SVG or MathML children have no place in the order and leave the stage
        // as it is.
        if (c->type != GUMBO_NODE_ELEMENT || inForeign(c->v.element))
            continue;
        // tbody and tr share the number 4, so bodies and bare rows may follow one another in any
        // mix without a message from here.
        const GumboTag tag = c->v.element.tag;
        const int part = tag == GUMBO_TAG_CAPTION ? 1 : tag == GUMBO_TAG_COLGROUP ? 2 : tag == GUMBO_TAG_THEAD ? 3
                         : tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_TR ? 4 : tag == GUMBO_TAG_TFOOT ? 5 : 0;
        // A child that is no table part is passed over without a message here, and without
        // touching the stage.
        if (part == 0)
            continue;
        // Column groups and bodies or rows may follow their own kind; a second caption, thead or
        // tfoot is an error even right after the first.
        const bool repeatable = part == 2 || part == 4;
        // A thead after a tbody gives 3 < 4 and is reported; a second caption gives 1 == 1 and is
        // not repeatable, so it is too. An element the parser made has no original tag, so there
        // is nothing in the source to point at and it is left unreported, though it still moves
        // the stage.
        if ((part < stage || (part == stage && !repeatable)) && c->v.element.original_tag.data)
            add(offsetOf(c->v.element), HtmlRule::ContentModel, {},
                "Element \"" + std::string(gumbo_normalized_tagname(tag)) +
                    "\" not allowed as child of element \"table\" in this context.");
        // max keeps a misplaced part from lowering the stage. With tfoot, caption, tbody the
        // caption is reported (1 < 5), the stage stays 5, and the tbody is reported as well (4 <
        // 5).
        stage = std::max(stage, part);
    }
}

// A dl holds name-value groups either as they are (dt and dd) or each wrapped in a div, not both;
// a div group is one or more dt followed by one or more dd.
void Checker::definitionList(const GumboElement& dl)
{
    // Which of the two forms has been seen so far. Whichever comes first is taken as the form of
    // the list, and children of the other form are reported; both flags stay set once set.
    bool pairs = false, groups = false;
    // Only direct dt and dd children set these two; terms inside a div group are judged by that
    // group alone and do not count for the test at the end of the list.
    const GumboElement* lastTerm = nullptr;   // the last dt, and the last dd after it
    const GumboElement* lastValue = nullptr;
    // Shared by the list and its div groups, which is why the name of the container is a
    // parameter. It hides the member function notAllowed, which reports the walk's current element
    // and not one of its children.
    auto notAllowed = [&](const GumboElement& c, const std::string& name, const char* inside) {
        add(offsetOf(c), HtmlRule::ContentModel, {},
            "Element \"" + name + "\" not allowed as child of element \"" + inside + "\" in this context.");
    };
    for (unsigned i = 0; i < dl.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(dl.children.data[i]);
        // Children the parser made are skipped along with text and foreign elements: a message
        // about them would have no tag in the source to stand at.
        if (c->type != GUMBO_NODE_ELEMENT || !c->v.element.original_tag.data || inForeign(c->v.element))
            continue;
        const std::string name = nameOf(c->v.element);
        if (name == "dt" || name == "dd") {
            // A group is one or more dt followed by one or more dd.
            if (groups || (name == "dd" && !lastTerm && !lastValue))
                notAllowed(c->v.element, name, "dl");
            // Set after the test above, and for a misplaced dt or dd too. A leading dd is reported
            // once: it becomes lastValue, so a second dd straight after it finds lastValue set and
            // passes.
            pairs = true;
            (name == "dt" ? lastTerm : lastValue) = &c->v.element;
            // A new term opens a new group, so the value of the group before must not count for
            // it. For dt, dd, dt the last dt clears lastValue and the test after the loop finds
            // the missing dd.
            if (name == "dt")
                lastValue = nullptr;
            continue;
        }
        // A child with another name is not judged here; checkPlace does that when the walk reaches
        // it, by its DlChild flag.
        if (name != "div")
            continue;
        if (pairs)
            notAllowed(c->v.element, name, "dl");
        // Set even when the div was reported, so a dt or dd directly in the list after it is
        // reported as well.
        groups = true;
        // What this one group has held so far; declared inside the loop so that each div starts
        // afresh.
        bool dt = false, dd = false;
        for (unsigned k = 0; k < c->v.element.children.length; ++k) {
            const auto* g = static_cast<const GumboNode*>(c->v.element.children.data[k]);
            if (g->type != GUMBO_NODE_ELEMENT || !g->v.element.original_tag.data)
                continue;
            const std::string inner = nameOf(g->v.element);
            // A dt after a dd would start a second group in the same div. For dt, dd, dt, dd the
            // second dt is reported and nothing else, as both kinds are present by the end.
            if (inner == "dt" && dd)
                notAllowed(g->v.element, inner, "div");
            else if (!DivInDl.has(inner))
                notAllowed(g->v.element, inner, "div");
            // Updated after the tests, so an element is judged by what came before it and not by
            // itself.
            dt = dt || inner == "dt";
            dd = dd || inner == "dd";
        }
        // The list holds a name for each kind that is missing and null for one that was found. An
        // empty div therefore gets two messages, one for dt and one for dd, both at the div's own
        // tag.
        for (const char* missing : {dt ? nullptr : "dt", dd ? nullptr : "dd"})
            if (missing)
                add(offsetOf(c->v.element), HtmlRule::ContentModel, {},
                    std::string("Element \"div\" is missing a required instance of child element \"") + missing + "\".");
    }
    // A list without direct terms is not judged here, so an empty dl or one made of div groups
    // passes. The end tag's pointer lies in the same buffer as text, which makes the difference an
    // offset into the page; without an end tag the last dt is the place.
    if (lastTerm && !lastValue)   // said where the list ends, its end tag if it has one
        add(dl.original_end_tag.length > 0 ? size_t(dl.original_end_tag.data - text.data()) : offsetOf(*lastTerm),
            HtmlRule::ContentModel, {}, "Element \"dl\" is missing a required instance of child element \"dd\".");
}

// Whether the rows are sorted by element and no row names a check an earlier row of its element
// names: a second row would run a check twice.
constexpr bool Checker::oneRowForEachCheck(std::span<const ElementRule> rows)
{
    // Starts at the second row, since each row is compared with those before it; a table of no
    // rows or one row passes.
    for (size_t i = 1; i < rows.size(); ++i) {
        // Equal names are fine, as an element has as many rows as it has checks. Names are
        // compared as string views because comparing the pointers would say nothing about their
        // order.
        if (std::string_view(rows[i].element) < std::string_view(rows[i - 1].element))
            return false;
        // Walks back from the row before i and stops at the first row of another element. That
        // reaches each earlier row of the same element, because the test above has already shown
        // the rows up to i to be sorted.
        for (size_t j = i; j-- > 0 && std::string_view(rows[j].element) == rows[i].element;)
            if (rows[j].check == rows[i].check && rows[j].cross == rows[i].cross)
                return false;
    }
    return true;
}

// The rules of single elements in one table keyed by element name, each row naming its check and
// the step of the walk at which it runs (sorted, one row for a check: checked when compiling).
std::span<const Checker::ElementRule> Checker::elementRules(std::string_view name)
{
    // Rows must stay sorted by element for the binary search below. Within an element, rows of one
    // step run in the order written here, while the order of the steps themselves is set in
    // element(). A Cross row leaves check null and names a method of the shared rule tables; rows
    // of the other steps name a method of Checker.
    static constexpr ElementRule Rules[] = {
        {"a", Step::Values, &Checker::checkMimeType},
        {"a", Step::Values, &Checker::checkRel},
        {"area", Step::Cross, nullptr, &ConformanceRules::checkAreaShape},
        {"area", Step::Values, &Checker::checkRel},
        {"area", Step::Context, &Checker::checkArea},
        {"audio", Step::Cross, nullptr, &ConformanceRules::checkDefaultTracks},
        {"base", Step::Counted, &Checker::checkBaseOnce},
        {"button", Step::Cross, nullptr, &ConformanceRules::checkSubmitOnlyAttributes},
        {"col", Step::Context, &Checker::checkCol},
        {"dialog", Step::Cross, nullptr, &ConformanceRules::checkDialogTabindex},
        {"dl", Step::AfterAttributes, &Checker::checkDl},
        {"embed", Step::Values, &Checker::checkMimeType},
        {"figcaption", Step::AfterPlace, &Checker::checkFigcaption},
        {"form", Step::Values, &Checker::checkAutocomplete},
        {"form", Step::Values, &Checker::checkRel},
        {"img", Step::Cross, nullptr, &ConformanceRules::checkIsmapInLink},
        {"img", Step::Values, &Checker::checkSrcsetAndSizes},
        {"img", Step::AfterRequired, &Checker::checkImgAlt},
        {"input", Step::Cross, nullptr, &ConformanceRules::checkInputValue},
        {"input", Step::Values, &Checker::checkInputTypeAttributes},
        {"input", Step::Values, &Checker::checkInputValues},
        {"input", Step::Values, &Checker::checkInputImage},
        {"input", Step::Values, &Checker::checkAutocomplete},
        {"label", Step::Cross, nullptr, &ConformanceRules::checkLabelFor},
        {"link", Step::Values, &Checker::checkMimeType},
        {"link", Step::Values, &Checker::checkRel},
        {"link", Step::Values, &Checker::checkLinkTypeAttributes},
        {"link", Step::Context, &Checker::checkLinkInBody},
        {"main", Step::AfterPlace, &Checker::checkMain},
        {"map", Step::AfterValues, &Checker::checkMapName},
        {"meta", Step::AfterRequired, &Checker::checkMetaContent},
        {"meta", Step::Counted, &Checker::checkMetaCharsetOnce},
        {"meter", Step::Cross, nullptr, &ConformanceRules::checkMeterOrder},
        {"object", Step::Values, &Checker::checkMimeType},
        {"option", Step::Values, &Checker::checkOptionLabel},
        {"picture", Step::Content, &Checker::checkPicture},
        {"progress", Step::Cross, nullptr, &ConformanceRules::checkProgressMax},
        {"progress", Step::Values, &Checker::checkProgressValue},
        {"select", Step::Cross, nullptr, &ConformanceRules::checkOneSelectedOption},
        {"select", Step::Values, &Checker::checkSelectPlaceholder},
        {"select", Step::Values, &Checker::checkAutocomplete},
        {"source", Step::Values, &Checker::checkSrcsetAndSizes},
        {"source", Step::Values, &Checker::checkMimeType},
        {"source", Step::AfterRequired, &Checker::checkSource},
        {"table", Step::Cross, nullptr, &ConformanceRules::checkTableModel},
        {"table", Step::Content, &Checker::checkTable},
        {"textarea", Step::Values, &Checker::checkTextareaWrap},
        {"textarea", Step::Values, &Checker::checkAutocomplete},
        {"time", Step::Values, &Checker::checkTimeText},
        {"title", Step::AfterRequired, &Checker::checkTitleText},
        {"title", Step::Counted, &Checker::checkTitleOnce},
        {"track", Step::Cross, nullptr, &ConformanceRules::checkTrackLanguage},
        {"video", Step::Cross, nullptr, &ConformanceRules::checkDefaultTracks},
    };
    static_assert(oneRowForEachCheck(Rules), "element rules sorted by element, one row for each check of an element");
    // The comparison is called with the row on the left for one bound of the range and with the
    // name on the left for the other, so the lambda finds out at compile time which side is the
    // name.
    const auto [from, to] = std::equal_range(std::begin(Rules), std::end(Rules), name, [](const auto& a, const auto& b) {
        if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::string_view>)
            return a < std::string_view(b.element);
        else
            return std::string_view(a.element) < b;
    });
    // A view into the static table, so it stays valid after the call. For a name without rows both
    // ends are equal and the span is empty, which makes runRules do nothing.
    return {from, to};
}

// Runs those of the element's rows that belong to one step. The whole span is scanned at each
// step, so rows need not be grouped by step in the table.
void Checker::runRules(std::span<const ElementRule> rules, Step step, const ElementAt& x)
{
    for (const ElementRule& r : rules)
        if (r.step == step) {
            // A row without a Checker method must name one in cross, since that pointer is then
            // called without a further test.
            if (r.check)
                (this->*r.check)(x);
            else
                (ruleTables.*r.cross)(*x.node, x.name, x.at);
        }
}

// The container's name is passed in and not taken from x, though callers give the direct parent.
// The message stands at the child's own tag.
void Checker::notAllowed(const ElementAt& x, const std::string& inside)
{
    add(x.at, HtmlRule::ContentModel, {},
        "Element \"" + x.name + "\" not allowed as child of element \"" + inside + "\" in this context.");
}

// Runs the checks of one element in a fixed order, which is also the order its findings are added
// in. The element must already be on top of the stack: its own flags are read from stack.back(),
// and ancestor(1) is taken for its parent.
void Checker::element(GumboNode* node, const std::string& name)
{
    const GumboElement& e = node->v.element;
    const Open* parent = ancestor(1);
    // Gives the reference below something to refer to when there is no parent. Being static it
    // outlives the call, and as both branches of the conditional are const strings no copy is
    // made.
    static const std::string none;
    const std::string& parentName = parent ? parent->name : none;
    const ElementAt x{node, e, name, offsetOf(e), parent, parentName, parentName == "template"};
    // Looked up once and used for all the steps below, so an element without rows costs one binary
    // search.
    const std::span<const ElementRule> own = elementRules(name);

    const HtmlElement* row = htmlElement(name);
    // Advice for an obsolete element comes first, and the unknown-element message is given when
    // there is neither advice nor a custom element name. The checks below run either way, so row
    // may be null from here on.
    if (!row || !(row->flags & KnownElement)) {
        if (const char* advice = obsoleteElementAdvice(name))
            add(x.at, HtmlRule::Obsolete, {}, "The \"" + name + "\" element is obsolete. " + advice);
        else if (!customElementName(name))
            add(x.at, QXEMessageIdUnknownElement, "<" + name + "> is not recognized!");
    }
    attributes(e, name, row, x.at);
    // The three collectors are optional: a null pointer means that nobody wants that output, and
    // the walk then does only its own checks.
    if (styles)
        collectPageStyles(*node, name, text, *styles);
    if (jsonBlocks && name == "script")
        collectJsonBlock(*node, text, *jsonBlocks);
    if (scripts)
        collectPageScripts(*node, name, text, *scripts);
    // The general cross rules go before the element's own and afterOwnRules after them, so a new
    // Cross row lands between the two.
    ruleTables.element(*node, name, x.at);
    runRules(own, Step::Cross, x);
    ruleTables.afterOwnRules(*node, name, x.at);
    runRules(own, Step::AfterAttributes, x);
    runRules(own, Step::Values, x);
    runRules(own, Step::AfterValues, x);
    checkRequiredAttributes(x);
    runRules(own, Step::AfterRequired, x);
    // Passes the element's own flags and its parent's, with 0 for no parent. It comes before the
    // AfterPlace rows, so figcaption and main get the general message about their place first.
    checkPlace(x, row, stack.back().flags, parent ? parent->flags : 0);
    runRules(own, Step::AfterPlace, x);
    checkForbiddenDescendants(x);
    checkLabelControls(x);
    runRules(own, Step::Counted, x);
    runRules(own, Step::Content, x);
    checkRequiredChildren(x);
    runRules(own, Step::Context, x);
    checkInteractiveDescendant(x);
}

// Each rule is a set of attributes of which one is enough; an element may have several such rules,
// and each unmet one gets its own message.
void Checker::checkRequiredAttributes(const ElementAt& x)
{
    for (const RequiredAttribute& r : requiredAttributes(x.name)) {
        bool any = false;
        // The loop ends at the first attribute in the set. The value is not looked at, so an empty
        // attribute satisfies the rule here.
        for (unsigned i = 0; i < x.e.attributes.length && !any; ++i)
            any = r.attributes.has(static_cast<const GumboAttribute*>(x.e.attributes.data[i])->name);
        if (any)
            continue;
        std::string listed;
        // Turns the blank-separated set into a quoted list: "a b" becomes "a", "b" with a comma
        // between. The min calls handle the last word, where find gives npos, so that
        // remove_prefix does not go past the end.
        for (std::string_view rest = r.attributes.text(); !rest.empty();) {
            const size_t blank = std::min(rest.find(' '), rest.size());
            listed += (listed.empty() ? "\"" : ", \"") + std::string(rest.substr(0, blank)) + "\"";
            rest.remove_prefix(std::min(blank + 1, rest.size()));
        }
        // A comma in the list means there were two names or more. A single name goes out under the
        // missing-attribute rule with the names as separate fields, several go out as ready text.
        if (listed.find(',') == std::string::npos)
            add(x.at, HtmlRule::AttributeMissing, {x.name, r.attributes.text(), {}, {}}, ".");
        else
            add(x.at, QXEMessageIdMissingAttribute,
                "Element \"" + x.name + "\" is missing one or more of the following attributes: " + listed + ".");
    }
}

// Where the element may be: its row's parents (a div only as a group of a dl), list and dl
// children, flow content where the nearest ancestor that is not transparent takes phrasing.
void Checker::checkPlace(const ElementAt& x, const HtmlElement* row, uint32_t flags, uint32_t parentFlags)
{
    // Nothing is said of the children of a template, nor of an element without a parent.
    if (x.parentIsTemplate || !x.parent || x.parentName.empty())
        return;
    // The tests form one chain, so an element gets one message from it at most; the first-child
    // test after the chain is separate and may add another.
    const std::string& parentName = x.parentName;
    // Microdata's meta may stand anywhere.
    if (row && row->parents.given() && !(x.name == "meta" && attribute(x.e, "itemprop")) &&
        (!row->parents.has(parentName) || (parentName == "div" && !(ancestor(2) && ancestor(2)->name == "dl"))))
        notAllowed(x, parentName);
    else if ((parentFlags & ListParent) && !(flags & ListChild))
        notAllowed(x, parentName);
    else if (parentName == "dl" && !(flags & DlChild))
        notAllowed(x, parentName);
    else if (flags & FlowOnlyElement) {
        // The nearest ancestor that is not transparent decides.
        for (size_t up = 1; const Open* a = ancestor(up); ++up) {
            // Transparent elements take the content model of what is around them, so the walk goes
            // on past them. For a div in an ins in a span the span decides, yet the message names
            // the ins, the direct parent.
            if (a->flags & TransparentElement)
                continue;
            // legend and summary take phrasing content but also headings, so a heading there is
            // let through while other flow content is not.
            const bool headingAllowed = (a->name == "legend" || a->name == "summary") && (flags & Heading);
            if ((a->flags & PhrasingParent) && !headingAllowed &&
                !((flags & Heading) && (a->flags & Heading)))  // the parser's error
                notAllowed(x, parentName);
            // Whatever the outcome, the first ancestor that is not transparent has decided; those
            // further out must not be asked.
            break;
        }
    }
    // Looks for the first child of the parent that is an element or a template; text and comments
    // before it do not count. If that child is not this element, this one comes too late.
    if (flags & FirstChild)
        for (unsigned i = 0; i < x.parent->node->v.element.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(x.parent->node->v.element.children.data[i]);
            if (c->type != GUMBO_NODE_ELEMENT && c->type != GUMBO_NODE_TEMPLATE)
                continue;
            if (c != x.node)
                notAllowed(x, parentName);
            break;
        }
}

void Checker::checkForbiddenDescendants(const ElementAt& x)
{
    // The name is turned into its number once, so the test against each row is a lookup by number
    // and not by text.
    const int element = names::elementNumber(x.name);
    for (const Forbidden& f : ForbiddenDescendants) {
        if (!f.elements.has(element))
            continue;
        // The count is tested because a name can remain in the map after its last element has
        // closed, or be put there by a lookup, with a count of zero.
        for (const auto& [open, count] : restrictingOpen)
            if (count > 0 && f.ancestors.has(open)) {
                add(x.at, HtmlRule::ContentModel, {},
                    "The element \"" + x.name + "\" must not appear as a descendant of the \"" + open + "\" element.");
                // Leaves the inner loop only: one message for a row however many of its ancestors
                // are open, naming the one the map yields first and not the nearest.
                break;
            }
    }
}

void Checker::checkLabelControls(const ElementAt& x)
{
    const std::string& name = x.name;
    // The increment stands last so that it happens just for what counts: an element outside a
    // label, one that is not labelable, or a hidden input stops the condition before it. With an
    // input, a select and a textarea in one label the count goes 1, 2, 3 and the last two are
    // reported.
    if (restrictingOpen["label"] > 0 && labelableElement(name) &&
        !(name == "input" && attribute(x.e, "type") && lowerAsciiCopy(trim(attribute(x.e, "type"))) == "hidden") &&
        ++labelControls > 1)
        add(x.at, HtmlRule::ContentModel, {},
            "The \"label\" element may contain at most one \"button\", \"input\", \"meter\", \"output\", \"progress\", "
            "\"select\", or \"textarea\" descendant.");
}

void Checker::checkRequiredChildren(const ElementAt& x)
{
    // Null means that the element requires no child. Otherwise one child out of the set is enough.
    const names::ElementSet* needed = requiredChildren(x.name);
    if (!needed)
        return;
    bool found = false;
    for (unsigned i = 0; i < x.e.children.length && !found; ++i) {
        const auto* c = static_cast<const GumboNode*>(x.e.children.data[i]);
        // A foreign child does not count even when its name is in the set, such as an SVG title in
        // a head.
        found = c->type == GUMBO_NODE_ELEMENT && !inForeign(c->v.element) && needed->has(nameOf(c->v.element));
    }
    // The message names the first word of the set and not all the choices, so the order of the
    // words in the set matters for the text.
    if (!found)
        add(x.at, HtmlRule::ContentModel, {},
            "Element \"" + x.name + "\" is missing a required instance of child element \"" +
                std::string(needed->text()).substr(0, std::string_view(needed->text()).find(' ')) + "\".");
}

void Checker::checkInteractiveDescendant(const ElementAt& x)
{
    // The two counters save the walk up the ancestors for the many elements outside any link or
    // button.
    if ((interactiveA == 0 && interactiveButton == 0) || !interactive(x.name, x.e))
        return;
    // The nearest a or button (the parser's own error covers an a in an a and a button in a button).
    for (size_t up = 1; const Open* a = ancestor(up); ++up)
        if (a->name == "a" || a->name == "button") {
            if (a->name != x.name)
                add(x.at, HtmlRule::ContentModel, {},
                    "The element \"" + x.name + "\" must not appear as a descendant of the \"" + a->name + "\" element.");
            // The nearest one decides even when nothing was reported, so an a directly in an a
            // gets no further message about a button around both.
            break;
        }
}

void Checker::checkArea(const ElementAt& x)
{
    // An open template is accepted in place of a map, as its content may be put into a map later.
    bool inMap = false;
    for (size_t up = 1; const Open* a = ancestor(up); ++up)
        inMap = inMap || a->name == "map" || a->name == "template";
    if (!inMap)
        add(x.at, HtmlRule::ContentModel, {}, "The \"area\" element must have a \"map\" ancestor.");
}

void Checker::checkBaseOnce(const ElementAt& x)
{
    // The counter belongs to the checker and not to a parent, so the second base and each one
    // after it is reported wherever it stands.
    if (++bases > 1)
        add(x.at, HtmlRule::ContentModel, {},
            "Element \"base\" not allowed as child of element \"head\" in this context: a document has one.");
}

void Checker::checkCol(const ElementAt& x)
{
    // A colgroup states its columns either by span or by col children, not both. A parent name
    // that matches also means that parent is not null.
    if (x.parentName == "colgroup" && attribute(x.parent->node->v.element, "span"))
        notAllowed(x, "colgroup");
}

void Checker::checkDl(const ElementAt& x)
{
    definitionList(x.e);
}

// One caption, first or last in its figure.
void Checker::checkFigcaption(const ElementAt& x)
{
    if (x.parentName != "figure")
        return;
    // The place is judged among the figure's children. Elements, templates and text count as
    // neighbours; white space between tags is a node type of its own in gumbo, as are comments, so
    // neither counts.
    const GumboVector& siblings = x.parent->node->v.element.children;
    bool before = false, after = false, seen = false;
    for (unsigned i = 0; i < siblings.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(siblings.data[i]);
        if (c == x.node)
            seen = true;
        else if (c->type == GUMBO_NODE_ELEMENT || c->type == GUMBO_NODE_TEMPLATE || (c->type == GUMBO_NODE_TEXT))
            (seen ? after : before) = true;
    }
    // Content on both sides gets one message. The return keeps the search for a second caption
    // from reporting the same element again.
    if (before && after) {
        notAllowed(x, "figure");
        return;
    }
    // Looks for an earlier caption and stops at the element itself, so of two captions the second
    // is reported and the first is not.
    for (unsigned i = 0; i < siblings.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(siblings.data[i]);
        if (c == x.node)
            break;
        if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_FIGCAPTION) {
            notAllowed(x, "figure");  // a second caption
            break;
        }
    }
}

// Allowed without alt: an image a figure's caption describes, or one with a title.
void Checker::checkImgAlt(const ElementAt& x)
{
    // Presence is what counts: alt="" marks a decorative image and passes.
    if (attribute(x.e, "alt"))
        return;
    bool captioned = false;
    if (x.parentName == "figure")
        for (unsigned i = 0; i < x.parent->node->v.element.children.length; ++i) {
            const auto* c = static_cast<const GumboNode*>(x.parent->node->v.element.children.data[i]);
            // An empty figcaption describes nothing, so the caption needs at least one child node,
            // of whatever kind.
            captioned = captioned || (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_FIGCAPTION &&
                                      c->v.element.children.length > 0);
        }
    // Unlike alt, an empty title does not help: its text would have to stand in for the missing
    // one.
    const char* title = attribute(x.e, "title");
    if (!captioned && !(title && *title))
        add(x.at, HtmlRule::ImgAltMissing, {"img", "alt", {}, {}});
}

// In the body only as a link the body may hold: each of its types one of those.
void Checker::checkLinkInBody(const ElementAt& x)
{
    // In a noscript the grandparent tells a head from a body, so a link in a noscript of the head
    // passes.
    if (x.parentIsTemplate || x.parentName == "head" || attribute(x.e, "itemprop") ||
        (x.parentName == "noscript" && ancestor(2) && ancestor(2)->name == "head"))
        return;
    const char* rel = attribute(x.e, "rel");
    // Without rel the loop has nothing to read and the last test stays silent, as it asks for rel
    // as well.
    bool bodyOk = rel != nullptr;
    for (std::string_view rest = rel ? trim(rel) : std::string_view(); !rest.empty() && bodyOk; rest = trim(rest)) {
        size_t end = 0;
        while (end < rest.size() && !isHtmlSpace(rest[end]))
            ++end;
        // One type outside the list is enough: for rel="stylesheet icon" the first word passes,
        // icon does not, and the loop ends with bodyOk false.
        bodyOk = inWordList("dns-prefetch modulepreload pingback preconnect prefetch preload stylesheet",
                            lowerAsciiCopy(rest.substr(0, end)));
        rest.remove_prefix(end);
    }
    if (!bodyOk && rel)
        notAllowed(x, x.parentName);
}

void Checker::checkMain(const ElementAt& x)
{
    // A hidden main does not raise the count, since the increment is reached only without the
    // attribute. One visible and any number of hidden ones pass.
    if (!attribute(x.e, "hidden") && ++visibleMain > 1)
        add(x.at, HtmlRule::ContentModel, {}, "A document must not include more than one visible \"main\" element.");
    for (size_t up = 1; const Open* a = ancestor(up); ++up)
        if (a->flags & NoMainInside) {
            add(x.at, HtmlRule::ContentModel, {},
                "The \"main\" element must not appear as a descendant of the \"" + a->name + "\" element.");
            break;
        }
}

void Checker::checkMapName(const ElementAt& x)
{
    if (const char* n = attribute(x.e, "name"))
        mapNames.insert(n);
}

void Checker::checkMetaContent(const ElementAt& x)
{
    const GumboElement& e = x.e;
    if ((attribute(e, "name") || attribute(e, "http-equiv")) && !attribute(e, "content"))
        add(x.at, HtmlRule::AttributeMissing, {"meta", "content", {}, {}}, ".");
    // Adds the tag's length to its start, so the whole tag has to end within the limit: one of 22
    // bytes at offset 1000 ends at 1022 and passes, at offset 1010 it ends at 1032 and is
    // reported.
    if ((attribute(e, "charset") ||
         (attribute(e, "http-equiv") && lowerAsciiCopy(attribute(e, "http-equiv")) == "content-type")) &&
        x.at + e.original_tag.length > 1024)
        add(x.at, HtmlRule::ContentModel, {}, "The character encoding was declared after the first 1024 bytes of the document.");
}

void Checker::checkMetaCharsetOnce(const ElementAt& x)
{
    if (attribute(x.e, "charset") && ++charsets > 1)
        add(x.at, HtmlRule::ContentModel, {},
            "A document must not include more than one \"meta\" element with a \"charset\" attribute.");
}

// An img, after sources; after it only scripts and templates.
void Checker::checkPicture(const ElementAt& x)
{
    bool img = false;
    for (unsigned i = 0; i < x.e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(x.e.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT || !c->v.element.original_tag.data)
            continue;
        const std::string child = nameOf(c->v.element);
        // Tested before img is updated, so the first img is not judged by itself, while a second
        // img or a source after it is reported.
        if (img && child != "script" && child != "template")
            add(offsetOf(c->v.element), HtmlRule::ContentModel, {},
                "Element \"" + child + "\" not allowed as child of element \"picture\" in this context.");
        img = img || child == "img";
    }
    if (!img)
        add(x.at, HtmlRule::ContentModel, {}, "Element \"picture\" is missing a required instance of child element \"img\".");
}

// A picture's source needs srcset, a media element's source src.
void Checker::checkSource(const ElementAt& x)
{
    if (x.parentIsTemplate)
        return;
    if (x.parentName == "picture" && !attribute(x.e, "srcset"))
        add(x.at, HtmlRule::AttributeMissing, {"source", "srcset", {}, {}}, ".");
    if ((x.parentName == "audio" || x.parentName == "video") && !attribute(x.e, "src"))
        add(x.at, HtmlRule::AttributeMissing, {"source", "src", {}, {}}, ".");
}

void Checker::checkTable(const ElementAt& x)
{
    tableParts(x.e);
}

void Checker::checkTitleText(const ElementAt& x)
{
    // The local hides the member of the same name, the page's source. White space alone is not a
    // GUMBO_NODE_TEXT, so a title of blanks counts as empty.
    bool text = false;
    for (unsigned i = 0; i < x.e.children.length; ++i)
        text = text || static_cast<const GumboNode*>(x.e.children.data[i])->type == GUMBO_NODE_TEXT;
    if (!text)
        add(x.at, HtmlRule::ContentModel, {}, "Element \"title\" must not be empty.");
}

void Checker::checkTitleOnce(const ElementAt& x)
{
    // The parent is tested first, so a title outside the head does not use up the one that is
    // allowed.
    if (x.parentName == "head" && ++titles > 1)
        add(x.at, HtmlRule::ContentModel, {},
            "Element \"title\" not allowed as child of element \"head\" in this context: a document has one.");
}

// Text written inside a table goes before it ("foster parenting"): a parse error gumbo does not
// record (it records those of elements). What the parser put before the table from inside it
// starts after the table's start tag; the walk back stops at the first sibling that does not, so
// each sibling is looked at for one table at most.
void Checker::fosterParented(const GumboVector& siblings, unsigned table)
{
    // The node at this index must be the table element itself: its start tag is the mark that the
    // siblings before it are compared with.
    const auto* t = static_cast<const GumboNode*>(siblings.data[table]);
    const char* tableStart = t->v.element.original_tag.data;
    for (unsigned k = table; k-- > 0;) {
        const auto* n = static_cast<const GumboNode*>(siblings.data[k]);
        // Elements and templates keep their source in v.element, the other kinds in v.text. The
        // type has to be asked first, as the two share a union.
        const char* start = n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE
                                ? n->v.element.original_tag.data
                                : n->v.text.original_text.data;
        if (!start)
            continue;   // an element the parser made
        // The pointers lie in one buffer, so comparing them compares places in the page. In
        // "a<table>b" the tree holds a and b before the table, yet only b starts after its tag; at
        // a the walk ends.
        if (start < tableStart)
            break;
        if (n->type != GUMBO_NODE_TEXT)
            continue;
        const std::string_view v(start, n->v.text.original_text.length);
        // Points the message at the first character that is not white space, by adding its
        // distance within the node to the node's own offset.
        const auto first = std::find_if_not(v.begin(), v.end(), [](char c) { return isHtmlSpace(c); });
        if (first != v.end())
            add(size_t(start - text.data()) + size_t(first - v.begin()), QXEMessageIdParseError,
                "Misplaced non-space characters inside a table.");
    }
}

}  // namespace qxe::treecheck
