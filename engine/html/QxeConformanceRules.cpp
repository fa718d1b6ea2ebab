// Conditions between attributes and elements of the HTML standard: what a label may name (and
// hold), a button's submit-only attributes, one selected option, minlength and maxlength, where a
// server-side image map sits, one default track per kind, a meter's and a progress bar's
// ranges, an area's coordinates for its shape, the attributes a link takes only with an href, an
// input's accepted file types and microdata's items and properties.
#include "QxeConformanceRules.h"

#include "qxeapi.h"
#include "QxeHtmlElements.h"
#include "QxeInputTypes.h"
#include "QxeNameLists.h"
#include "QxeText.h"
#include "QxeUrlParser.h"

#include <algorithm>
#include <cstdlib>

namespace qxe {

namespace {

// Attributes whose values are URLs, which a base element's href must precede.
constexpr names::AttributeSet UrlAttributes = "href src action cite data poster formaction ping";

// Attributes of a button that submit its form: for a submit button only.
constexpr names::AttributeSet SubmitOnly = "formaction formenctype formmethod formnovalidate formtarget";

// Attributes of a hyperlink that mean nothing without its href.
struct LinkOnly {
    GumboTag element;
    names::AttributeSet attributes;
};
constexpr LinkOnly LinkOnlyAttributes[] = {
    {GUMBO_TAG_A, "target download ping rel hreflang type referrerpolicy"},
    {GUMBO_TAG_AREA, "alt target download ping rel referrerpolicy"},
};

// Tracks of a media element that may be its default: at most one per group of kinds. A kind
// that is left out is subtitles, one that is not known is metadata (which may have many).
struct TrackGroup {
    const char* kinds;
};
constexpr TrackGroup DefaultTrackGroups[] = {{"subtitles captions"}, {"descriptions"}, {"chapters"}};

// A meter's numbers in order: `low` must not be above `high` (min defaults to 0, max to 1).
struct MeterOrder {
    const char* low;
    const char* high;
};
constexpr MeterOrder MeterOrders[] = {
    {"min", "value"}, {"value", "max"}, {"min", "max"},     {"min", "low"},     {"low", "max"},
    {"min", "high"},  {"high", "max"},  {"low", "high"},    {"min", "optimum"}, {"optimum", "max"},
};

// The shapes of an area and the numbers of coordinates each takes.
struct AreaShape {
    const char* shape;
    int count;      // exactly; 0: none allowed
    bool atLeast;   // `count` or more, an even number of them
    const char* what;
};
constexpr AreaShape AreaShapes[] = {
    {"rect", 4, false, "A rectangle must have four comma-separated numbers."},
    {"circle", 3, false, "A circle must have three comma-separated numbers."},
    {"poly", 6, true, "A polygon must have at least six comma-separated numbers, an even number of them."},
    {"default", 0, false, nullptr},
};

// A valid floating-point number and its value.
bool crossNumber(std::string_view v, double& out)
{
    if (!validFloatingPoint(v))
        return false;
    out = std::strtod(std::string(v).c_str(), nullptr);
    return true;
}

// Why an area's coords are not of its shape (empty: they are).
std::string coordsFault(std::string_view v, const AreaShape& shape)
{
    std::vector<double> numbers;
    for (size_t from = 0;;) {
        const size_t comma = std::min(v.find(',', from), v.size());
        double n = 0;
        if (!crossNumber(v.substr(from, comma - from), n))
            return "Expected a list of numbers separated by commas, without spaces.";
        numbers.push_back(n);
        if (comma == v.size())
            break;
        from = comma + 1;
    }
    const int count = int(numbers.size());
    if (shape.atLeast ? (count < shape.count || count % 2 != 0) : count != shape.count)
        return shape.what;
    if (std::string_view(shape.shape) == "rect" && !(numbers[0] < numbers[2] && numbers[1] < numbers[3]))
        return "The first number must be less than the third, and the second less than the fourth.";
    if (std::string_view(shape.shape) == "circle" && numbers[2] < 0)
        return "The radius (the third number) must not be negative.";
    return std::string();
}

// A valid absolute URL: one the URL standard's parser reads without a base and without a fault.
bool absoluteUrl(std::string_view v)
{
    const UrlParse parse = parseUrl(v, nullptr);
    return !parse.failed && parse.fault.empty();
}

// A valid email address: a local part of the allowed characters, "@", and labels of letters,
// digits and hyphens separated by dots.
bool emailAddress(std::string_view v)
{
    const size_t at = v.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= v.size())
        return false;
    for (size_t i = 0; i < at; ++i)
        if (!std::isalnum(static_cast<unsigned char>(v[i])) &&
            std::string_view(".!#$%&'*+/=?^_`{|}~-").find(v[i]) == std::string_view::npos)
            return false;
    for (size_t from = at + 1;;) {
        const size_t dot = std::min(v.find('.', from), v.size());
        const std::string_view label = v.substr(from, dot - from);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
            return false;
        if (dot == v.size())
            return true;
        from = dot + 1;
    }
}

}  // namespace

void ConformanceRules::element(const GumboNode& node, const std::string& name, size_t at)
{
    const GumboElement& e = node.v.element;
    labelsWithFor += e.tag == GUMBO_TAG_LABEL && ruleAttribute(e, "for");
    linksWithHref += e.tag == GUMBO_TAG_A && ruleAttribute(e, "href");
    itemScopes += ruleAttribute(e, "itemscope") != nullptr;
    templates += e.tag == GUMBO_TAG_TEMPLATE;
    if (const char* id = ruleAttribute(e, "id"); id && *id) {
        bool labelable = labelableElement(name) || name.find('-') != std::string::npos;
        if (e.tag == GUMBO_TAG_INPUT)
            if (const char* type = ruleAttribute(e, "type"))
                labelable = lowerAsciiCopy(trim(type)) != "hidden";
        idLabelable.emplace(id, labelable);
    }
    if (e.tag == GUMBO_TAG_BASE) {
        // Its required href or target is the attribute table's.
        if (ruleAttribute(e, "href") && urlBeforeBase)
            add(at, HtmlRule::ContentModel, {},
                "The \"base\" element must come before any element with an attribute whose value is a URL (a "
                "\"link\" or a \"script\" with \"src\").");
    } else if (!urlBeforeBase) {
        for (unsigned i = 0; i < e.attributes.length && !urlBeforeBase; ++i)
            urlBeforeBase = UrlAttributes.has(static_cast<const GumboAttribute*>(e.attributes.data[i])->name);
    }
    if (e.tag == GUMBO_TAG_META) {
        meta(e, at);
        // Outside the head a meta element is microdata's.
        const GumboNode* p = node.parent;
        if (p && p->type == GUMBO_NODE_ELEMENT && p->v.element.tag == GUMBO_TAG_NOSCRIPT)
            p = p->parent;
        const bool inHead = p && p->type == GUMBO_NODE_ELEMENT && p->v.element.tag == GUMBO_TAG_HEAD;
        if (!inHead && !ruleAttribute(e, "itemprop"))
            for (const char* attr : {"name", "http-equiv", "charset"})
                if (ruleAttribute(e, attr)) {
                    add(at, HtmlRule::ContentModel, {},
                        "Attribute \"" + std::string(attr) + "\" not allowed on element \"meta\" at this point: "
                        "outside the \"head\" a \"meta\" element has an \"itemprop\" attribute.");
                    break;
                }
    } else if (e.tag == GUMBO_TAG_SCRIPT) {
        script(e, at);
    } else if (e.tag == GUMBO_TAG_LINK) {
        link(e, at);
    }
    aria(node, name, at);
}

// The rules any control or link may meet, after the element's own (the walk's table of element
// rules: checkAreaShape, checkMeterOrder ...).
void ConformanceRules::afterOwnRules(const GumboNode& node, const std::string& name, size_t at)
{
    checkControlInLabelFor(node, name, at);
    checkLengths(node, name, at);
    checkLinkOnlyAttributes(node, name, at);
    microdata(node, name, at);
}

void ConformanceRules::checkDialogTabindex(const GumboNode& node, const std::string&, size_t at)
{
    if (ruleAttribute(node.v.element, "tabindex"))
        add(at, HtmlRule::ContentModel, {},
            "The \"tabindex\" attribute must not be specified on \"dialog\" elements. Remove it: a dialog "
            "moves focus into itself when it opens.");
}

// A label's for names an element judged once the page is read.
void ConformanceRules::checkLabelFor(const GumboNode& node, const std::string&, size_t at)
{
    if (const char* target = ruleAttribute(node.v.element, "for"); target && *target)
        labelFors.push_back({at, target});
}

// A server-side image map sits in a link. (A template's contents go elsewhere: taken as inside
// a link.)
void ConformanceRules::checkIsmapInLink(const GumboNode& node, const std::string&, size_t at)
{
    if (!ruleAttribute(node.v.element, "ismap"))
        return;
    bool link = false;
    for (const GumboNode* p = linksWithHref + templates > 0 ? node.parent : nullptr; p && p->type != GUMBO_NODE_DOCUMENT && !link; p = p->parent)
        link = p->type == GUMBO_NODE_TEMPLATE || (p->v.element.tag == GUMBO_TAG_A && ruleAttribute(p->v.element, "href"));
    if (!link)
        add(at, HtmlRule::ContentModel, {},
            "The \"img\" element with the \"ismap\" attribute set must have an \"a\" ancestor with the "
            "\"href\" attribute.");
}

// An audio's or a video's tracks: one default per group of kinds.
void ConformanceRules::checkDefaultTracks(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    bool seen[std::size(DefaultTrackGroups)] = {};
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT || c->v.element.tag != GUMBO_TAG_TRACK || !ruleAttribute(c->v.element, "default"))
            continue;
        const char* kindValue = ruleAttribute(c->v.element, "kind");
        const std::string kind = kindValue ? lowerAsciiCopy(trim(kindValue)) : std::string("subtitles");
        for (size_t g = 0; g < std::size(DefaultTrackGroups); ++g)
            if (inWordList(DefaultTrackGroups[g].kinds, kind) && std::exchange(seen[g], true))
                add(c->v.element.original_tag.data ? size_t(c->v.element.original_tag.data - text.data()) : at,
                    HtmlRule::ContentModel, {},
                    "The \"default\" attribute must not occur on more than one \"track\" element of the same kind "
                    "within the same \"audio\" or \"video\" element.");
    }
}

// Subtitles (a track's kind when it has none) must say their language.
void ConformanceRules::checkTrackLanguage(const GumboNode& node, const std::string&, size_t at)
{
    const char* kind = ruleAttribute(node.v.element, "kind");
    if (!ruleAttribute(node.v.element, "srclang") && (!kind || lowerAsciiCopy(trim(kind)) == "subtitles"))
        add(at, QXEMessageIdMissingAttribute,
            "A \"track\" element whose \"kind\" is \"subtitles\" (the default) must have a \"srclang\" attribute. "
            "Give the language of its text, such as srclang=\"en\".");
}

// A meter's numbers in order (its value is required: the attribute table says so).
void ConformanceRules::checkMeterOrder(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    if (!ruleAttribute(e, "value"))
        return;
    auto numberOf = [&](const char* attr, double& n) {
        if (const char* v = ruleAttribute(e, attr))
            return crossNumber(v, n);
        n = std::string_view(attr) == "max" ? 1.0 : 0.0;
        return std::string_view(attr) == "max" || std::string_view(attr) == "min";
    };
    for (const MeterOrder& o : MeterOrders) {
        double low = 0, high = 0;
        if (!numberOf(o.low, low) || !numberOf(o.high, high) || low <= high)
            continue;
        const bool defaultMax = std::string_view(o.high) == "max" && !ruleAttribute(e, "max");
        add(at, QXEMessageIdBadAttributeValue,
            "The value of the \"" + std::string(o.low) + "\" attribute must be less than or equal to " +
                (defaultMax ? std::string("one when the \"max\" attribute is absent.")
                            : "the value of the \"" + std::string(o.high) + "\" attribute."));
    }
}

void ConformanceRules::checkProgressMax(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    if (double max = 0; ruleAttribute(e, "max") && crossNumber(ruleAttribute(e, "max"), max) && max <= 0)
        add(at, QXEMessageIdBadAttributeValue,
            badValueText(ruleAttribute(e, "max"), "max", "progress", "The maximum must be greater than zero."));
}

// An area's shape and the coordinates it takes; a link area's alt.
void ConformanceRules::checkAreaShape(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    const char* shapeValue = ruleAttribute(e, "shape");
    const std::string shapeName = shapeValue ? lowerAsciiCopy(trim(shapeValue)) : std::string("rect");
    const auto* shape = std::find_if(std::begin(AreaShapes), std::end(AreaShapes),
                                     [&](const AreaShape& s) { return shapeName == s.shape; });
    const char* coords = ruleAttribute(e, "coords");
    if (shape == std::end(AreaShapes))
        add(at, QXEMessageIdBadAttributeValue, badValueText(shapeValue, "shape", "area", ""));
    else if (shape->count == 0 && coords)
        add(at, HtmlRule::ContentModel, {},
            "Attribute \"coords\" not allowed on element \"area\" whose shape is \"default\".");
    else if (shape->count > 0 && !coords && shapeValue && ruleAttribute(e, "href"))
        add(at, HtmlRule::AttributeMissing, {"area", "coords", {}, {}}, ".");
    else if (shape->count > 0 && coords)
        if (const std::string fault = coordsFault(coords, *shape); !fault.empty())
            add(at, QXEMessageIdBadAttributeValue, badValueText(coords, "coords", "area", fault));
    if (ruleAttribute(e, "href") && !ruleAttribute(e, "alt"))
        add(at, HtmlRule::AttributeMissing, {"area", "alt", {}, {}}, ".");
}

void ConformanceRules::checkTableModel(const GumboNode& node, const std::string&, size_t)
{
    tableModel(node.v.element);
}

// A button that does not submit takes none of the attributes that say how.
void ConformanceRules::checkSubmitOnlyAttributes(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    const char* type = ruleAttribute(e, "type");
    const std::string t = type ? lowerAsciiCopy(trim(type)) : std::string("submit");
    if (t == "button" || t == "reset")
        for (unsigned i = 0; i < e.attributes.length; ++i)
            if (const char* attr = static_cast<const GumboAttribute*>(e.attributes.data[i])->name;
                SubmitOnly.has(attr))
                add(at, HtmlRule::ContentModel, {},
                    "Attribute \"" + std::string(attr) + "\" not allowed on element \"button\" of the type \"" + t +
                        "\": only a submit button submits a form.");
}

// One selected option at most, unless several may be chosen.
void ConformanceRules::checkOneSelectedOption(const GumboNode& node, const std::string&, size_t)
{
    const GumboElement& e = node.v.element;
    if (ruleAttribute(e, "multiple"))
        return;
    int selected = 0;
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(e.children.data[i]);
        const GumboVector* options = nullptr;
        if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_OPTGROUP)
            options = &c->v.element.children;
        for (unsigned k = 0; k < (options ? options->length : 1); ++k) {
            const auto* o = options ? static_cast<const GumboNode*>(options->data[k]) : c;
            if (o->type == GUMBO_NODE_ELEMENT && o->v.element.tag == GUMBO_TAG_OPTION &&
                ruleAttribute(o->v.element, "selected") && ++selected == 2 && o->v.element.original_tag.data)
                add(size_t(o->v.element.original_tag.data - text.data()), HtmlRule::ContentModel, {},
                    "The \"select\" element cannot have more than one selected \"option\" descendant unless the "
                    "\"multiple\" attribute is specified.");
        }
    }
}

namespace {

// Why an input's value is not of its type's syntax (url and email, one address or, with multiple,
// a list of them; empty: it is).
std::string urlOrEmailFault(InputValueSyntax syntax, bool multiple, std::string_view v)
{
    if (syntax == InputValueSyntax::Url && !absoluteUrl(trim(v)))
        return "The string \"" + std::string(v) + "\" is not an absolute URL.";
    if (syntax == InputValueSyntax::Email && !multiple && !emailAddress(v))
        return "\"" + std::string(v) + "\" is not a valid email address.";
    if (syntax == InputValueSyntax::Email && multiple)
        for (size_t from = 0;;) {
            const size_t comma = std::min(v.find(',', from), v.size());
            if (!emailAddress(trim(v.substr(from, comma - from))))
                return "\"" + std::string(trim(v.substr(from, comma - from))) + "\" is not a valid email address.";
            if (comma == v.size())
                break;
            from = comma + 1;
        }
    return std::string();
}

}  // namespace

void ConformanceRules::checkInputValue(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    const char* value = ruleAttribute(e, "value");
    const char* type = ruleAttribute(e, "type");
    if (!value || !*value || !type)
        return;
    const bool multiple = ruleAttribute(e, "multiple") != nullptr;
    if (const std::string fault = urlOrEmailFault(inputTypeRow(lowerAsciiCopy(trim(type))).value, multiple, value);
        !fault.empty())
        add(at, QXEMessageIdBadAttributeValue, badValueText(value, "value", "input", fault));
}

// A control inside a label whose for names another element.
void ConformanceRules::checkControlInLabelFor(const GumboNode& node, const std::string& name, size_t at)
{
    const GumboElement& e = node.v.element;
    const bool control = labelableElement(name) &&
                         !(e.tag == GUMBO_TAG_INPUT && ruleAttribute(e, "type") &&
                           lowerAsciiCopy(trim(ruleAttribute(e, "type"))) == "hidden");
    if (!control || labelsWithFor == 0)
        return;
    for (const GumboNode* p = node.parent; p && p->type == GUMBO_NODE_ELEMENT; p = p->parent)
        if (p->v.element.tag == GUMBO_TAG_LABEL) {
            const char* target = ruleAttribute(p->v.element, "for");
            const char* id = ruleAttribute(e, "id");
            if (target && !(id && std::string_view(id) == target))
                add(at, HtmlRule::ContentModel, {},
                    "Any \"" + name + "\" descendant of a \"label\" element with a \"for\" attribute must have an ID "
                    "value that matches that \"for\" attribute.");
            break;
        }
}

// A text control's lengths (input, textarea): minlength not above maxlength.
void ConformanceRules::checkLengths(const GumboNode& node, const std::string&, size_t at)
{
    const GumboElement& e = node.v.element;
    if (e.tag != GUMBO_TAG_INPUT && e.tag != GUMBO_TAG_TEXTAREA)
        return;
    const char* maxValue = ruleAttribute(e, "maxlength");
    const char* minValue = ruleAttribute(e, "minlength");
    double most = 0, least = 0;
    if (maxValue && minValue && crossNumber(maxValue, most) && crossNumber(minValue, least) && least > most)
        add(at, QXEMessageIdBadAttributeValue,
            "The value of the \"minlength\" attribute must not be greater than the value of the \"maxlength\" "
            "attribute.");
}

// The attributes of an a or an area that mean nothing without its href.
void ConformanceRules::checkLinkOnlyAttributes(const GumboNode& node, const std::string& name, size_t at)
{
    const GumboElement& e = node.v.element;
    for (const LinkOnly& l : LinkOnlyAttributes) {
        if (e.tag != l.element || ruleAttribute(e, "href"))
            continue;
        for (unsigned i = 0; i < e.attributes.length; ++i)
            if (l.attributes.has(static_cast<const GumboAttribute*>(e.attributes.data[i])->name)) {
                add(at, HtmlRule::AttributeMissing, {name, "href", {}, {}},
                    ": its \"" + std::string(static_cast<const GumboAttribute*>(e.attributes.data[i])->name) +
                        "\" attribute needs one.");
                break;
            }
    }
}

void ConformanceRules::microdata(const GumboNode& node, const std::string& name, size_t at)
{
    const GumboElement& e = node.v.element;
    const bool scope = ruleAttribute(e, "itemscope") != nullptr;
    const char* type = ruleAttribute(e, "itemtype");
    if (type && !scope)
        add(at, HtmlRule::ContentModel, {},
            "The \"itemtype\" attribute must not be specified on elements that do not have an \"itemscope\" attribute "
            "specified.");
    if (ruleAttribute(e, "itemid") && !(scope && type))
        add(at, HtmlRule::ContentModel, {},
            "The \"itemid\" attribute must not be specified on elements that do not have both an \"itemscope\" "
            "attribute and an \"itemtype\" attribute specified.");
    if (type)
        eachHtmlToken(type, [&](std::string_view t) {
            if (!absoluteUrl(t))
                add(at, QXEMessageIdBadAttributeValue,
                    badValueText(type, "itemtype", name, "The string \"" + std::string(t) + "\" is not an absolute URL."));
        });
    if (const char* refs = ruleAttribute(e, "itemref")) {
        if (!scope)
            add(at, HtmlRule::ContentModel, {},
                "The \"itemref\" attribute must not be specified on elements that do not have an \"itemscope\" "
                "attribute specified.");
        eachHtmlToken(refs, [&](std::string_view t) {
            itemrefIds.emplace(t);
            itemrefs.push_back({at, std::string(t)});
        });
    }
    const char* prop = ruleAttribute(e, "itemprop");
    if (!prop)
        return;
    bool any = false;
    eachHtmlToken(prop, [&](std::string_view t) {
        any = true;
        if ((t.find('.') != std::string_view::npos || t.find(':') != std::string_view::npos) && !absoluteUrl(t))
            add(at, QXEMessageIdBadAttributeValue,
                badValueText(prop, "itemprop", name, "The string \"" + std::string(t) + "\" is not an absolute URL."));
    });
    if (!any)
        add(at, QXEMessageIdBadAttributeValue, badValueText(prop, "itemprop", name, "Must not be empty."));
    bool inItem = false;
    for (const GumboNode* p = itemScopes + templates > 0 ? node.parent : nullptr; p && p->type != GUMBO_NODE_DOCUMENT && !inItem; p = p->parent)
        inItem = p->type == GUMBO_NODE_TEMPLATE || ruleAttribute(p->v.element, "itemscope") != nullptr;
    if (!inItem)
        looseProperties.emplace_back(at, &node);
}

void ConformanceRules::finishCrossElement()
{
    for (const Pending& p : labelFors) {
        const auto it = idLabelable.find(p.value);
        if (it != idLabelable.end() && !it->second)
            add(p.at, QXEMessageIdIdReference,
                "The value of the \"for\" attribute of the \"label\" element must be the ID of a non-hidden form "
                "control.");
    }
    for (const Pending& p : itemrefs)
        if (!idLabelable.count(p.value))
            add(p.at, QXEMessageIdIdReference,
                "The \"itemref\" attribute referenced \"" + p.value +
                    "\", but there is no element with an \"id\" attribute with that value.");
    for (const auto& [at, node] : looseProperties) {
        bool referenced = false;
        for (const GumboNode* p = itemrefIds.empty() ? nullptr : node; p && p->type != GUMBO_NODE_DOCUMENT && !referenced; p = p->parent)
            if (const char* id = ruleAttribute(p->v.element, "id"))
                referenced = itemrefIds.count(id) > 0;
        if (!referenced)
            add(at, HtmlRule::ContentModel, {},
                "The \"itemprop\" attribute was specified, but the element is not a property of any item.");
    }
}

}  // namespace qxe
