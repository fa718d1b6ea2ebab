// The elements of the HTML standard's index, one row for each name of qxehtmlnames.h in its order
// (binary search). An element's categories are the bits the checks ask about; its attributes are
// those its own definition lists; `parents` is set where the element may be a child of a few
// elements only (list items, table parts, a caption, a legend ...).
#include "QxeHtmlElements.h"

#include "QxeNameLists.h"
#include "QxeHtmlRows.h"
#include "QxeText.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace qxe {

namespace {

// Marks the names that are elements of HTML today. A row without it is still found by htmlElement,
// but elementTakes then refuses all but global attributes, and rowsAreTheNames compares the bit
// with the status in the name list.
constexpr uint32_t K = KnownElement;
// This and Flow are not opposites: p and pre carry both, since they hold phrasing content but may
// stand only where flow content is allowed.
constexpr uint32_t Phrasing = PhrasingParent | K;
constexpr uint32_t Flow = FlowOnlyElement | K;
// For h1 to h6. The hgroup row sets Heading by itself on top of Flow, because it is not a phrasing
// parent.
constexpr uint32_t HeadingRow = PhrasingParent | FlowOnlyElement | Heading | SiblingElement | K;
constexpr uint32_t Sectioning = FlowOnlyElement | NoMainInside | K;
// For ol, ul and menu. The obsolete dir spells out its bits instead, as this constant would mark
// it a current element.
constexpr uint32_t List = FlowOnlyElement | ListParent | NoText | K;
constexpr uint32_t Transparent = TransparentElement | K;
// Includes the current-element bit, so obsolete void elements such as basefont and frame must use
// VoidElement alone.
constexpr uint32_t Void = VoidElement | K;
// Unlike the constants above it lacks K, because obsolete elements such as xmp and noembed share
// it; rows of current elements write Raw | K.
constexpr uint32_t Raw = RawText | NaiveRawText;

constexpr const char* MediaAttributes = "src crossorigin preload autoplay loop muted controls";
// The star makes the attribute set match anything, yet elementTakes never gets that far for these
// rows, since they lack KnownElement. The embed row writes the same star together with that bit,
// and there it does accept any attribute.
constexpr const char* ParsedOnly = "*";   // obsolete elements: their attributes are not judged one by one

// A row holds the name, the flags, the element's own attributes and its permitted parents, with
// nullptr where the parent is not restricted. Global attributes are left out, as globalAttribute
// answers for them; body lists only the handlers that are its own. A new row must go at the same
// index as its entry in the name list and keep byte order, in which digits precede letters: h1 to
// h6 come before head.
constexpr HtmlElement HtmlElements[] = {
    {"a", Transparent | SiblingElement, "href target download ping rel hreflang type referrerpolicy name",
     nullptr},   // name: obsolete but conforming
    {"abbr", Phrasing, "", nullptr},
    {"acronym", 0, ParsedOnly, nullptr},
    {"address", Flow, "", nullptr},
    {"applet", 0, ParsedOnly, nullptr},
    {"area", Void, "alt coords shape href target download ping rel referrerpolicy", nullptr},
    {"article", Sectioning, "", nullptr},
    {"aside", Sectioning, "", nullptr},
    {"audio", Transparent, MediaAttributes, nullptr},
    {"b", Phrasing, "", nullptr},
    {"base", Void, "href target", "head"},
    {"basefont", VoidElement, ParsedOnly, nullptr},
    {"bdi", Phrasing, "", nullptr},
    {"bdo", Phrasing, "", nullptr},
    {"bgsound", VoidElement, ParsedOnly, nullptr},
    {"big", 0, ParsedOnly, nullptr},
    {"blink", 0, ParsedOnly, nullptr},
    {"blockquote", Flow, "cite", nullptr},
    {"body", K,
     "onafterprint onbeforeprint onbeforeunload onhashchange onlanguagechange onmessage onmessageerror onoffline "
     "ononline onpagehide onpagereveal onpageshow onpageswap onpopstate onrejectionhandled onstorage "
     "onunhandledrejection onunload",
     "html"},
    {"br", Void, "", nullptr},
    {"button", Phrasing | SiblingElement,
     "command commandfor disabled form formaction formenctype formmethod formnovalidate formtarget name "
     "popovertarget popovertargetaction type value",
     nullptr},
    {"canvas", Transparent, "width height", nullptr},
    {"caption", K, "", "table"},
    {"center", 0, ParsedOnly, nullptr},
    {"cite", Phrasing, "", nullptr},
    {"code", Phrasing, "", nullptr},
    {"col", Void, "span", "colgroup"},
    {"colgroup", NoText | K, "span", "table"},
    {"data", Phrasing, "value", nullptr},
    {"datalist", K, "", nullptr},
    {"dd", SiblingElement | DlChild | K, "", "dl div"},
    {"del", Transparent, "cite datetime", nullptr},
    {"details", Flow, "name open", nullptr},
    {"dfn", Phrasing, "", nullptr},
    {"dialog", Flow, "open closedby", nullptr},
    {"dir", ListParent | NoText, ParsedOnly, nullptr},
    {"div", DlChild | Flow, "", nullptr},
    {"dl", Flow | NoText, "", nullptr},
    {"dt", SiblingElement | DlChild | K, "", "dl div"},
    {"em", Phrasing, "", nullptr},
    {"embed", Void, "*", nullptr},   // any attribute without a namespace is the plugin's
    {"fieldset", Flow, "disabled form name", nullptr},
    {"figcaption", K, "", "figure"},
    {"figure", Flow, "", nullptr},
    {"font", 0, ParsedOnly, nullptr},
    {"footer", Flow | NoMainInside, "", nullptr},
    {"form", Flow | SiblingElement,
     "accept-charset action autocomplete enctype method name novalidate rel target", nullptr},
    {"frame", VoidElement, ParsedOnly, nullptr},
    {"frameset", 0, ParsedOnly, nullptr},
    {"h1", HeadingRow, "", nullptr},
    {"h2", HeadingRow, "", nullptr},
    {"h3", HeadingRow, "", nullptr},
    {"h4", HeadingRow, "", nullptr},
    {"h5", HeadingRow, "", nullptr},
    {"h6", HeadingRow, "", nullptr},
    {"head", NoText | K, "", "html"},
    {"header", Flow | NoMainInside, "", nullptr},
    {"hgroup", Flow | Heading, "", nullptr},
    {"hr", Flow | VoidElement, "", nullptr},
    {"html", NoText | K, "xmlns", nullptr},
    {"i", Phrasing, "", nullptr},
    {"iframe", Raw | K,
     "src srcdoc name sandbox allow allowfullscreen width height referrerpolicy loading", nullptr},
    {"img", Void,
     "alt src srcset sizes crossorigin usemap ismap width height referrerpolicy decoding loading fetchpriority "
     "border",   // border="0": obsolete but conforming
     nullptr},
    {"input", Void,
     "accept alpha alt autocomplete checked colorspace dirname disabled form formaction formenctype formmethod "
     "formnovalidate formtarget height list max maxlength min minlength multiple name pattern placeholder "
     "popovertarget popovertargetaction readonly required size src step type value width",
     nullptr},
    {"ins", Transparent, "cite datetime", nullptr},
    {"isindex", 0, ParsedOnly, nullptr},
    {"kbd", Phrasing, "", nullptr},
    {"keygen", VoidElement, ParsedOnly, nullptr},
    {"label", Phrasing, "for", nullptr},
    {"legend", PhrasingParent | FirstChild | K, "", "fieldset"},
    {"li", ListChild | SiblingElement | K, "value", "ul ol menu dir"},   // dir: its own error
    {"link", Void,
     "href crossorigin rel as media hreflang type sizes imagesrcset imagesizes referrerpolicy integrity blocking "
     "color disabled fetchpriority",
     nullptr},
    {"listing", 0, ParsedOnly, nullptr},
    {"main", Flow, "", nullptr},
    {"map", Transparent, "name", nullptr},
    {"mark", Phrasing, "", nullptr},
    {"marquee", 0, ParsedOnly, nullptr},
    {"menu", List, "", nullptr},
    {"menuitem", 0, ParsedOnly, nullptr},
    {"meta", Void, "name http-equiv content charset media", "head noscript"},
    {"meter", K, "value min max low high optimum", nullptr},
    {"multicol", 0, ParsedOnly, nullptr},
    {"nav", Sectioning, "", nullptr},
    {"nextid", 0, ParsedOnly, nullptr},
    {"nobr", SiblingElement, ParsedOnly, nullptr},
    {"noembed", Raw, ParsedOnly, nullptr},
    {"noframes", Raw, ParsedOnly, nullptr},
    {"noscript", Transparent | RawText, "", nullptr},
    {"object", Transparent, "data type name form width height", nullptr},
    {"ol", List, "reversed start type", nullptr},
    {"optgroup", SiblingElement | K, "disabled label", "select"},
    {"option", Phrasing | SiblingElement, "disabled label selected value", "select datalist optgroup"},
    {"output", Phrasing, "for form name", nullptr},
    {"p", Phrasing | FlowOnlyElement | SiblingElement, "", nullptr},
    {"param", VoidElement, ParsedOnly, nullptr},
    {"picture", K, "", nullptr},
    {"plaintext", NaiveRawText, ParsedOnly, nullptr},
    {"pre", Phrasing | FlowOnlyElement, "", nullptr},
    {"progress", K, "value max", nullptr},
    {"q", Phrasing, "cite", nullptr},
    {"rb", 0, ParsedOnly, nullptr},
    {"rp", Phrasing, "", "ruby"},
    {"rt", Phrasing, "", "ruby rtc"},   // rtc: its own error
    {"rtc", 0, ParsedOnly, nullptr},
    {"ruby", Phrasing, "", nullptr},
    {"s", Phrasing, "", nullptr},
    {"samp", Phrasing, "", nullptr},
    {"script", ListChild | DlChild | Raw | K,
     "src type nomodule async defer crossorigin integrity referrerpolicy blocking fetchpriority charset language",
     nullptr},
    {"search", Flow, "", nullptr},
    {"section", Flow, "", nullptr},
    {"select", K, "autocomplete disabled form multiple name required size", nullptr},
    {"selectedcontent", K, "", nullptr},   // a copy of the selected option, inside a select's button
    {"slot", Transparent, "name", nullptr},
    {"small", Phrasing, "", nullptr},
    {"source", Void, "type media src srcset sizes width height", "picture video audio"},
    {"spacer", 0, ParsedOnly, nullptr},
    {"span", Phrasing, "", nullptr},
    {"strike", 0, ParsedOnly, nullptr},
    {"strong", Phrasing, "", nullptr},
    {"style", Raw | K, "media blocking type", "head noscript"},
    {"sub", Phrasing, "", nullptr},
    {"summary", PhrasingParent | FirstChild | K, "", "details"},
    {"sup", Phrasing, "", nullptr},
    {"table", Flow | NoText, "", nullptr},
    {"tbody", NoText | K, "", "table"},
    {"td", SiblingElement | K, "colspan rowspan headers", "tr"},
    {"template", ListChild | DlChild | K,
     "shadowrootmode shadowrootdelegatesfocus shadowrootclonable shadowrootserializable "
     "shadowrootcustomelementregistry",
     nullptr},
    {"textarea", Raw | K,
     "autocomplete cols dirname disabled form maxlength minlength name placeholder readonly required rows wrap",
     nullptr},
    {"tfoot", NoText | K, "", "table"},
    {"th", SiblingElement | K, "colspan rowspan headers scope abbr", "tr"},
    {"thead", NoText | K, "", "table"},
    {"time", Phrasing, "datetime", nullptr},
    {"title", Raw | K, "", "head"},
    {"tr", SiblingElement | NoText | K, "", "table thead tbody tfoot"},
    {"track", Void, "kind src srclang label default", "video audio"},
    {"tt", 0, ParsedOnly, nullptr},
    {"u", Phrasing, "", nullptr},
    {"ul", List, "", nullptr},
    {"var", Phrasing, "", nullptr},
    {"video", Transparent, "src crossorigin poster preload autoplay playsinline loop muted controls width height",
     nullptr},
    {"wbr", Void, "", nullptr},
    {"xmp", Raw, ParsedOnly, nullptr},
};

// Every name of qxehtmlnames.h has its row, in the list's order, the obsolete ones no element of
// HTML. That a row names only HTML's attributes and elements, its sets see to.
constexpr bool rowsAreTheNames()
{
    // Must come first: with equal sizes the one index below stays inside both arrays.
    if (std::size(HtmlElements) != std::size(names::Elements))
        return false;
    // Comparing index by index checks the order along with the names, so two swapped rows fail
    // just as a missing one does.
    for (size_t i = 0; i < std::size(HtmlElements); ++i) {
        const HtmlElement& row = HtmlElements[i];
        // The status is compared in both directions: a current element without KnownElement fails,
        // and so does an obsolete one that has it, for instance if center were given Phrasing.
        if (row.name != names::Elements[i].name ||
            bool(row.flags & KnownElement) != (names::Elements[i].status == names::Status::Current))
            return false;
    }
    return true;
}
static_assert(rowsAreTheNames(), "one row for each element of qxehtmlnames.h");

// The key function turns a row into what is compared, here a view of its name, so that text and
// not pointers is ordered. Equal neighbours would pass, as is_sorted only objects to a row that is
// less than the one before.
template <typename Row, size_t N, typename Key>
constexpr bool sortedBy(const Row (&rows)[N], Key key)
{
    return std::is_sorted(std::begin(rows), std::end(rows), [&](const Row& a, const Row& b) { return key(a) < key(b); });
}
// The assertion before this one ties the rows to the name list; this one makes sure that the
// shared order is ascending, which the lower_bound in htmlElement relies on.
static_assert(sortedBy(HtmlElements, [](const HtmlElement& e) { return std::string_view(e.name); }),
              "elements are looked up by binary search");

// A name of the custom data attributes: "data-" and at least one character, none an ASCII upper
// case letter (the parser lowers them) nor one XML names refuse.
bool dataAttribute(std::string_view a)
{
    // A length of 5 is the bare prefix. Refusing it here also means the scan below has at least
    // one character to look at.
    if (!a.starts_with("data-") || a.size() == 5)
        return false;
    // Starts behind the prefix, so "data-row" passes and "data-a:b" does not. Only these three
    // characters are refused.
    return std::none_of(a.begin() + 5, a.end(), [](char c) { return c == ':' || c == ';' || c == '/'; });
}

// Elements that must hold one of a few children: the children, the one named first.
struct RequiredChild {
    // Compared with a string_view in requiredChildren, hence by text and not by address.
    const char* element;
    names::ElementSet children;
};
// Any one child of the set meets the demand: hgroup is content with an h3, ruby with an rt or an
// rtc. The rows are scanned one after another, so their order does not matter.
constexpr RequiredChild RequiredChildren[] = {
    {"details", "summary"}, {"hgroup", "h1 h2 h3 h4 h5 h6"}, {"ruby", "rt rtc"},
};

}  // namespace

// A null result means the element demands no particular child, so callers must test it before use.
// Otherwise the pointer leads into the static table and is not to be freed.
const names::ElementSet* requiredChildren(std::string_view element)
{
    for (const RequiredChild& r : RequiredChildren)
        if (element == r.element)
            return &r.children;
    return nullptr;
}

// Obsolete elements are found as well, so a non-null row does not mean that the name is current;
// KnownElement tells that. The name must be lower case, as the rows are.
const HtmlElement* htmlElement(std::string_view name)
{
    // Finds the first row whose name is not less than the one sought, which is only a candidate.
    const auto* it = std::lower_bound(std::begin(HtmlElements), std::end(HtmlElements), name,
                                      [](const HtmlElement& e, std::string_view n) { return e.name < n; });
    // The end is tested before the row is read. A name past the last row, such as "zzz", stops at
    // the end; "foo" lands on footer, whose name differs, so both give null.
    return it != std::end(HtmlElements) && it->name == name ? it : nullptr;
}

// Zero is ambiguous: an unknown name gives it, and so do obsolete elements without any bits, such
// as center. Code that must tell them apart has to use htmlElement.
uint32_t htmlElementFlags(std::string_view name)
{
    const HtmlElement* e = htmlElement(name);
    return e ? e->flags : 0;
}

// Tries the fixed list first, then the open families recognised by prefix. Names are expected in
// lower case.
bool globalAttribute(std::string_view a)
{
    if (names::in(names::GlobalAttributes, a))
        return true;
    // Any name with something after the prefix is accepted, without a check against the ARIA
    // attributes: "aria-foo" passes, "aria-" alone does not. It returns at once, so such a name
    // never reaches the tests below.
    if (a.starts_with("aria-"))
        return a.size() > 5;
    // Having the prefix "on" is not enough, the name must also be in the handler list; the prefix
    // merely spares other names that search.
    return dataAttribute(a) || (a.starts_with("on") && names::in(names::EventHandlers, a));
}

// With li, value is accepted from the row's own list; with p it is refused, because that list is
// empty and value is not global.
bool elementTakes(std::string_view element, std::string_view attribute)
{
    const HtmlElement* row = htmlElement(element);
    // Comes before the row is judged, so a global attribute is accepted even on an obsolete or
    // unknown element: data-x on center gives true.
    if (globalAttribute(attribute))
        return true;
    // The null test guards the read of the flags. Obsolete rows must stop here, or their star
    // would accept every attribute.
    if (!row || !(row->flags & KnownElement))
        return false;
    return row->attributes.any() || row->attributes.has(attribute);
}

// Matches the exact keyword, so a value in mixed case has to be lowered by the caller first.
bool inputType(std::string_view type)
{
    return names::in(names::InputTypes, type);
}

bool labelableElement(std::string_view name)
{
    return names::in(names::LabelableElements, name);
}

// A view of the whole table, obsolete rows included; readers that want current elements only must
// filter by KnownElement.
std::span<const HtmlElement> htmlElementRows()
{
    return HtmlElements;
}

}  // namespace qxe
