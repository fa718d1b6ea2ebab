// The attributes of the HTML standard's index as data: value syntax by attribute and element, id
// references, required attributes. Looked up by attribute name through a map built once.
#include "QxeHtmlAttributes.h"

#include "QxeHtmlRows.h"
#include "QxeText.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace qxe {

namespace {

// Attributes an element must have: one of `attributes` at least. By element (binary search); an
// element's rows in the order of their messages.
constexpr RequiredAttribute RequiredAttributes[] = {
    {"base", "href target"}, {"bdo", "dir"},       {"data", "value"},         {"img", "src srcset"},
    {"link", "href imagesrcset"}, {"link", "rel itemprop"}, {"map", "name"}, {"meter", "value"},
    {"object", "data"},      {"optgroup", "label"}, {"track", "src"},
};
// Checked while compiling, so a row put in the wrong place stops the build instead of making
// lookups miss it. The comparison is strict, so rows of one element may repeat side by side, as
// link does; the order among such rows is not checked and has to be kept by hand, since messages
// follow it.
static_assert(std::is_sorted(std::begin(RequiredAttributes), std::end(RequiredAttributes),
                             [](const RequiredAttribute& a, const RequiredAttribute& b) {
                                 // The names are plain char pointers, for which < would compare
                                 // addresses; the views make it compare text.
                                 return std::string_view(a.element) < std::string_view(b.element);
                             }),
              "required attributes are looked up by binary search");

// The order is free across attributes, because lookup goes through the map, but rows sharing an
// attribute are handed out in the order they stand here. An attribute may have several rows with
// different syntaxes: value is an integer on li and a float on meter and progress. A maximum of 0
// means no limit, so it cannot express a limit of zero. Keywords ignore ASCII case, so "1 a i" for
// the type of ol also covers A and I. A leading space, as in the list of hidden, puts an empty
// keyword first.
constexpr ValueRule ValueRules[] = {
    {"td th", "colspan", Syntax::PositiveInteger, nullptr, 1000},
    {"td th", "rowspan", Syntax::NonNegativeInteger, nullptr, 65534},
    {"col colgroup", "span", Syntax::PositiveInteger, nullptr, 1000},
    {"img canvas video iframe embed object input source", "width", Syntax::NonNegativeInteger, nullptr, 0},
    {"img canvas video iframe embed object input source", "height", Syntax::NonNegativeInteger, nullptr, 0},
    {"input textarea", "maxlength", Syntax::NonNegativeInteger, nullptr, 0},
    {"input textarea", "minlength", Syntax::NonNegativeInteger, nullptr, 0},
    {"input select", "size", Syntax::PositiveInteger, nullptr, 0},
    {"textarea", "rows", Syntax::PositiveInteger, nullptr, 0},
    {"textarea", "cols", Syntax::PositiveInteger, nullptr, 0},
    {"*", "tabindex", Syntax::Integer, nullptr, 0},
    {"ol", "start", Syntax::Integer, nullptr, 0},
    {"li", "value", Syntax::Integer, nullptr, 0},
    {"time", "datetime", Syntax::DateTime, nullptr, 0},
    {"ins del", "datetime", Syntax::DateOrGlobalDateTime, nullptr, 0},
    {"a area base", "href", Syntax::Url, nullptr, 0},
    {"link", "href", Syntax::NonEmptyUrl, nullptr, 0},
    {"style", "type", Syntax::Enumerated, " text/css", 0},
    {"blockquote q ins del", "cite", Syntax::Url, nullptr, 0},
    {"img script iframe embed audio video track input source", "src", Syntax::NonEmptyUrl, nullptr, 0},
    {"form", "action", Syntax::NonEmptyUrl, nullptr, 0},
    {"object", "data", Syntax::NonEmptyUrl, nullptr, 0},
    {"video", "poster", Syntax::NonEmptyUrl, nullptr, 0},
    {"img iframe", "loading", Syntax::Enumerated, "lazy eager", 0},
    {"img", "decoding", Syntax::Enumerated, "sync async auto", 0},
    {"audio video", "preload", Syntax::Enumerated, " none metadata auto", 0},
    {"img audio video script link", "crossorigin", Syntax::Enumerated, " anonymous use-credentials", 0},
    {"th", "scope", Syntax::Enumerated, "row col rowgroup colgroup", 0},
    {"track", "kind", Syntax::Enumerated, "subtitles captions descriptions chapters metadata", 0},
    {"*", "draggable", Syntax::Enumerated, "true false", 0},
    {"*", "spellcheck", Syntax::Enumerated, " true false", 0},
    {"*", "translate", Syntax::Enumerated, " yes no", 0},
    {"*", "contenteditable", Syntax::Enumerated, " true false plaintext-only", 0},
    {"*", "hidden", Syntax::Enumerated, " hidden until-found", 0},
    {"form", "enctype", Syntax::Enumerated, "application/x-www-form-urlencoded multipart/form-data text/plain", 0},
    {"button input", "formenctype", Syntax::Enumerated,
     "application/x-www-form-urlencoded multipart/form-data text/plain", 0},
    {"button input", "formmethod", Syntax::Enumerated, "get post dialog", 0},
    {"textarea", "wrap", Syntax::Enumerated, "soft hard", 0},
    {"iframe", "sandbox", Syntax::Tokens,
     " allow-downloads allow-forms allow-modals allow-orientation-lock allow-pointer-lock allow-popups "
     "allow-popups-to-escape-sandbox allow-presentation allow-same-origin allow-scripts allow-top-navigation "
     "allow-top-navigation-by-user-activation allow-top-navigation-to-custom-protocols", 0},
    {"*", "lang", Syntax::Language, nullptr, 0},
    {"a link", "hreflang", Syntax::Language, nullptr, 0},
    {"*", "popover", Syntax::Enumerated, " auto manual hint", 0},
    {"img link script", "fetchpriority", Syntax::Enumerated, "high low auto", 0},
    {"*", "dir", Syntax::Enumerated, "ltr rtl auto", 0},
    {"*", "enterkeyhint", Syntax::Enumerated, "enter done go next previous search send", 0},
    {"*", "inputmode", Syntax::Enumerated, "none text tel url email numeric decimal search", 0},
    {"button", "type", Syntax::Enumerated, "submit reset button", 0},
    {"form", "method", Syntax::Enumerated, "get post dialog", 0},
    {"ol", "type", Syntax::Enumerated, "1 a i", 0},
    {"*", "is", Syntax::CustomElementName, nullptr, 0},
    {"input", "type", Syntax::Enumerated,
     "hidden text search tel url email password date month week time datetime-local number range color checkbox "
     "radio file submit image reset button", 0},
    {"link", "sizes", Syntax::IconSizes, nullptr, 0},
    {"input", "accept", Syntax::AcceptList, nullptr, 0},
    {"a area iframe img link script", "referrerpolicy", Syntax::Enumerated,
     " no-referrer no-referrer-when-downgrade same-origin origin strict-origin origin-when-cross-origin "
     "strict-origin-when-cross-origin unsafe-url", 0},
    {"link script style", "blocking", Syntax::Tokens, "render", 0},
    {"dialog", "closedby", Syntax::Enumerated, "any closerequest none", 0},
    {"template", "shadowrootmode", Syntax::Enumerated, "open closed", 0},
    {"button input", "popovertargetaction", Syntax::Enumerated, "toggle show hide", 0},
    {"*", "autocapitalize", Syntax::Enumerated, " off none on sentences words characters", 0},
    {"*", "autocorrect", Syntax::Enumerated, " on off", 0},
    {"*", "writingsuggestions", Syntax::Enumerated, " true false", 0},
    {"form", "accept-charset", Syntax::Tokens, "utf-8", 0},
    {"track", "srclang", Syntax::Language, nullptr, 0},
    {"a area base form", "target", Syntax::NavigableTarget, nullptr, 0},
    {"button input", "formtarget", Syntax::NavigableTarget, nullptr, 0},
    {"iframe object", "name", Syntax::NavigableName, nullptr, 0},
    {"button input", "formaction", Syntax::NonEmptyUrl, nullptr, 0},
    {"input textarea", "dirname", Syntax::NonEmpty, nullptr, 0},
    {"option track", "label", Syntax::NonEmpty, nullptr, 0},
    {"link meta source style", "media", Syntax::MediaQuery, nullptr, 0},
    {"input", "alt", Syntax::NonEmpty, nullptr, 0},
    {"a area", "ping", Syntax::UrlList, nullptr, 0},
    {"*", "accesskey", Syntax::KeyLabels, nullptr, 0},
    {"*", "itemid", Syntax::NonEmptyUrl, nullptr, 0},
    // link as: its destinations depend on rel (QxeConformanceHead.cpp).
    {"meter", "value", Syntax::Float, nullptr, 0},
    {"meter progress", "max", Syntax::Float, nullptr, 0},
    {"meter", "min", Syntax::Float, nullptr, 0},
    {"meter", "low", Syntax::Float, nullptr, 0},
    {"meter", "high", Syntax::Float, nullptr, 0},
    {"meter", "optimum", Syntax::Float, nullptr, 0},
    {"progress", "value", Syntax::Float, nullptr, 0},
    // Boolean attributes.
    {"*", "autofocus", Syntax::Boolean, nullptr, 0},
    {"*", "inert", Syntax::Boolean, nullptr, 0},
    {"template", "shadowrootdelegatesfocus", Syntax::Boolean, nullptr, 0},
    {"template", "shadowrootclonable", Syntax::Boolean, nullptr, 0},
    {"template", "shadowrootserializable", Syntax::Boolean, nullptr, 0},
    {"template", "shadowrootcustomelementregistry", Syntax::Boolean, nullptr, 0},
    {"*", "itemscope", Syntax::Boolean, nullptr, 0},
    {"iframe", "allowfullscreen", Syntax::Boolean, nullptr, 0},
    {"script", "async", Syntax::Boolean, nullptr, 0},
    {"script", "defer", Syntax::Boolean, nullptr, 0},
    {"script", "nomodule", Syntax::Boolean, nullptr, 0},
    {"audio video", "autoplay", Syntax::Boolean, nullptr, 0},
    {"audio video", "controls", Syntax::Boolean, nullptr, 0},
    {"audio video", "loop", Syntax::Boolean, nullptr, 0},
    {"audio video", "muted", Syntax::Boolean, nullptr, 0},
    {"video", "playsinline", Syntax::Boolean, nullptr, 0},
    {"input", "checked", Syntax::Boolean, nullptr, 0},
    {"option", "selected", Syntax::Boolean, nullptr, 0},
    {"track", "default", Syntax::Boolean, nullptr, 0},
    {"details dialog", "open", Syntax::Boolean, nullptr, 0},
    {"button fieldset input optgroup option select textarea link", "disabled", Syntax::Boolean, nullptr, 0},
    {"input select", "multiple", Syntax::Boolean, nullptr, 0},
    {"input textarea", "readonly", Syntax::Boolean, nullptr, 0},
    {"input select textarea", "required", Syntax::Boolean, nullptr, 0},
    {"ol", "reversed", Syntax::Boolean, nullptr, 0},
    {"img", "ismap", Syntax::Boolean, nullptr, 0},
    {"form", "novalidate", Syntax::Boolean, nullptr, 0},
    {"button input", "formnovalidate", Syntax::Boolean, nullptr, 0},
};

// Each row gives the elements, the attribute, whether the value is a list of ids, and the element
// those ids must belong to. The attribute for has two rows that differ in the list field: one id
// on label, several on output. Whoever reads the rules of for must therefore match the element
// before judging the value.
constexpr IdReference IdReferences[] = {
    {"label", "for", false, ""},
    {"input", "list", false, "datalist"},
    {"button input object output select textarea fieldset", "form", false, "form"},
    {"*", "aria-activedescendant", false, ""},
    {"td th", "headers", true, "th"},
    {"button input", "popovertarget", false, ""},
    {"*", "itemref", true, ""},
    {"output", "for", true, ""},
};

// These two overloads let one generic comparator take a table row or a bare name on either side.
// The binary search below needs both, since it compares row with name and name with row.
std::string_view elementOf(const RequiredAttribute& r)
{
    // The view points into the string literal of the row, so it stays valid for the whole run.
    return r.element;
}
// The name is its own key; this overload is there only so that the comparator can treat both
// arguments alike.
std::string_view elementOf(std::string_view element)
{
    return element;
}

}  // namespace

// Both kinds of rule come from one hash lookup: "value" gives three value rules (li, meter,
// progress) and no references, "form" gives one reference and no value rules. The element is not
// considered here, so callers must still filter the rows by it. Names are matched exactly, case
// included. The reference returned stays valid until the program's statics are destroyed, whether
// the name was found or not.
const AttributeRules& attributeRules(std::string_view attribute)
{
    // Built on the first call, which the language makes safe when several threads arrive together,
    // and only read afterwards. The keys are views of the string literals in the tables, so they
    // do not dangle.
    static const std::unordered_map<std::string_view, AttributeRules> table = [] {
        std::unordered_map<std::string_view, AttributeRules> t;
        // The loop variable must be a reference: its address is stored, and a copy would leave a
        // dangling pointer in the map. Indexing creates the entry at the first row of an
        // attribute, and later rows are appended, which keeps the table's order.
        for (const ValueRule& r : ValueRules)
            t[r.attribute].values.push_back(&r);
        // Goes into the same map, so an attribute that occurs only here, such as headers, gets an
        // entry whose value rules are empty.
        for (const IdReference& r : IdReferences)
            t[r.attribute].references.push_back(&r);
        return t;
    }();
    // One shared empty object for names without rules, needed because the function returns a
    // reference and callers loop over the result without a null check.
    static const AttributeRules none;
    // A find instead of indexing, since indexing would insert an entry for each unknown name and
    // is not possible on a const map.
    const auto it = table.find(attribute);
    return it == table.end() ? none : it->second;
}

// Looks at value rules alone, so an attribute that merely names ids, such as headers on td, gives
// false. With value, li gives true through its own row, while button gives false because the rows
// name li, meter and progress.
bool valueHasRule(std::string_view element, std::string_view attribute)
{
    // One matching row is enough; a row written "*" matches whatever the element is, even a name
    // HTML does not have.
    for (const ValueRule* r : attributeRules(attribute).values)
        if (r->elements.any() || r->elements.has(element))
            return true;
    return false;
}

std::span<const RequiredAttribute> requiredAttributes()
{
    return RequiredAttributes;
}

// Each row returned is a separate demand, and within a row one attribute suffices: link has two
// rows, so it needs href or imagesrcset, and also rel or itemprop. An element without demands,
// such as p, gets an empty span. The name must be lower case, as the comparison is by exact text.
std::span<const RequiredAttribute> requiredAttributes(std::string_view element)
{
    // The sorted order asserted above is what makes this valid; equal_range then finds the
    // neighbouring rows of the element as one block.
    const auto [from, to] = std::equal_range(std::begin(RequiredAttributes), std::end(RequiredAttributes), element,
                                             [](const auto& a, const auto& b) { return elementOf(a) < elementOf(b); });
    // Both ends are pointers into the static table, so nothing is copied; when no row matches they
    // are equal and the span is empty.
    return {from, to};
}

// Gives the rows as written, without the grouping by attribute that attributeRules does.
std::span<const ValueRule> valueRuleRows()
{
    return ValueRules;
}

// The same plain view for id references, for code that has to walk every row.
std::span<const IdReference> idReferenceRows()
{
    return IdReferences;
}

}  // namespace qxe
