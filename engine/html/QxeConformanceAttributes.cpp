// Attributes on an element of the tree: allowed, required, obsolete, and the syntax of their values.
#include "QxeTreeCheck.h"

#include "QxeAttributeConditions.h"
#include "QxeConformanceForeign.h"
#include "QxeConformanceValues.h"
#include "QxeHtmlAttributes.h"
#include "QxeHtmlObsolete.h"
#include "QxeInputTypes.h"
#include "QxeLanguageTag.h"
#include "QxeValueSyntaxes.h"

#include "QxeJsRegExp.h"
#include "qxeapi.h"
#include "QxeText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace qxe::treecheck {

namespace {

// The length of the space-free word `rest` starts with.
size_t wordLength(std::string_view rest)
{
    // The end of the text ends a word too, and a leading space gives 0. Callers that cut words off
    // in a loop must trim first, or they would stop advancing.
    size_t end = 0;
    while (end < rest.size() && !isHtmlSpace(rest[end]))
        ++end;
    return end;
}

// Why a value is not of its rule's syntax (empty: it is), one function per syntax.
std::string integerSyntaxFault(const ValueRule& r, std::string_view, std::string_view v)
{
    // The untrimmed value is refused before integerFault sees it, so " 5" is reported for its
    // space and not as a bad number.
    return trim(v) != v ? std::string("Whitespace is not allowed in a number.") : integerFault(v, r.syntax, r.maximum);
}

// Serves two syntaxes of the table; the flag passed to validDateTime tells it which of them the
// rule asks for.
std::string dateTimeSyntaxFault(const ValueRule& r, std::string_view, std::string_view v)
{
    if (!validDateTime(v, r.syntax == Syntax::DateOrGlobalDateTime))
        return "The value is not a valid date, time or duration.";
    return std::string();
}

std::string urlSyntaxFault(const ValueRule& r, std::string_view, std::string_view v)
{
    return urlFault(v, r.syntax == Syntax::NonEmptyUrl);
}

// Non-empty URLs separated by spaces.
std::string urlListSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    // Trimming both at the start and after each word keeps the rest from starting with a space, so
    // every round removes at least one character and the loop ends. A blank value holds no URL and
    // passes. The first bad URL ends the check.
    for (std::string_view rest = trim(v); !rest.empty(); rest = trim(rest)) {
        const size_t end = wordLength(rest);
        if (std::string fault = urlFault(rest.substr(0, end), true); !fault.empty())
            return fault;
        rest.remove_prefix(end);
    }
    return std::string();
}

// A leading space in the rule's word list is a marker: it means the empty value is allowed as
// well. The list is therefore trimmed before it is shown in the message.
std::string enumeratedSyntaxFault(const ValueRule& r, std::string_view, std::string_view v)
{
    const std::string word = lowerAsciiCopy(v);
    const bool emptyAllowed = r.values[0] == ' ';
    // A value with a space inside is refused before the list is searched, because the list itself
    // is separated by spaces and holds single words only. The value is not trimmed, so "left "
    // fails even where "left" is a keyword.
    if (word.empty() ? emptyAllowed : (word.find(' ') == std::string::npos && inWordList(r.values, word)))
        return std::string();
    return "The value must be one of: " + std::string(trim(r.values)) + ".";
}

// Only the value is lower-cased, so the attribute's name must arrive in lower case. For disabled,
// the values "" and "DISABLED" pass, and "true" is a fault.
std::string booleanSyntaxFault(const ValueRule&, std::string_view attr, std::string_view v)
{
    if (!v.empty() && lowerAsciiCopy(v) != attr)
        return "A boolean attribute's value is empty or the attribute's own name.";
    return std::string();
}

std::string floatSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    return validFloatingPoint(v) ? std::string() : std::string("Expected a valid floating-point number.");
}

// A set of unique tokens, each one of the rule's keywords.
std::string tokensSyntaxFault(const ValueRule& r, std::string_view, std::string_view v)
{
    std::string_view rest = v;
    // An empty value has no tokens and passes. Trimming in the condition makes sure each word
    // taken below has at least one character.
    while (!(rest = trim(rest)).empty()) {
        const size_t end = std::min(rest.size(), size_t(std::find_if(rest.begin(), rest.end(), [](char c) {
                                                              return isHtmlSpace(c);
                                                          }) - rest.begin()));
        const std::string word = lowerAsciiCopy(rest.substr(0, end));
        if (!inWordList(r.values, word))
            return "The string \"" + word + "\" is not a valid keyword.";
        rest.remove_prefix(end);
        // Only the tokens still to come are searched, since the earlier ones were compared with
        // this one in their own round. For "a b a" the first "a" already finds the last one in " b
        // a".
        if (containsToken(rest, word))
            return "Duplicate keyword \"" + word + "\".";
    }
    return std::string();
}

// The subtags are looked at only when the tag as a whole shows no fault, so at most one fault is
// reported for a value.
std::string languageSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    std::string fault = languageTagFault(v);
    return fault.empty() ? languageSubtagFault(v) : fault;
}

std::string iconSizesSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    return iconSizesFault(v);
}

std::string acceptListSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    return acceptFault(v);
}

std::string navigableSyntaxFault(const ValueRule& r, std::string_view, std::string_view v)
{
    return navigableFault(v, r.syntax == Syntax::NavigableTarget);
}

std::string nonEmptySyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    return v.empty() ? std::string("Must not be empty.") : std::string();
}

// A custom element's name: a lower-case ASCII letter first, a hyphen in it, no ASCII upper-case
// letter nor any ASCII character a name cannot hold, and none of the names SVG and MathML took.
std::string customElementNameSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    static constexpr std::string_view Reserved[] = {"annotation-xml", "color-profile", "font-face", "font-face-src",
                                                    "font-face-uri", "font-face-format", "font-face-name", "missing-glyph"};
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are let through without
    // decoding. The parameter is unsigned because a plain char may be negative there and would
    // fail the comparison.
    const auto nameChar = [](unsigned char c) {
        return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    };
    // The test for empty must come first, as v[0] is read right after it. "my-tag" passes; "mytag"
    // lacks the hyphen and "My-tag" fails on its first letter.
    if (v.empty() || v[0] < 'a' || v[0] > 'z' || v.find('-') == std::string_view::npos ||
        !std::all_of(v.begin(), v.end(), [&](char c) { return nameChar(static_cast<unsigned char>(c)); }))
        return "A custom element's name starts with a lower-case ASCII letter, holds a hyphen and no ASCII upper-case "
               "letter.";
    // An exact comparison is enough, because names with upper-case letters have already been
    // refused above.
    if (std::find(std::begin(Reserved), std::end(Reserved), v) != std::end(Reserved))
        return "The name is reserved.";
    return {};
}

// accesskey: characters separated by spaces.
std::string keyLabelsSyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    for (std::string_view rest = trim(v); !rest.empty(); rest = trim(rest)) {
        const size_t end = wordLength(rest);
        const std::string_view key = rest.substr(0, end);
        // The first byte of a UTF-8 character tells how many bytes it has, and the key must be
        // exactly that long. "é" is 0xC3 0xA9: lead 0xC3 gives 2, which fits. "ab" has lead 0x61,
        // which gives 1 against a size of 2, a fault. Without the unsigned cast a negative char
        // would turn into a huge size_t and give 4.
        const size_t lead = static_cast<unsigned char>(key[0]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (key.size() != length)
            return "Each key label is one character, the labels separated by spaces.";
        rest.remove_prefix(end);
    }
    // A blank value never enters the loop, so it has to be caught here.
    return trim(v).empty() ? std::string("Must not be empty.") : std::string();
}

// Only the round brackets are judged, not the queries themselves.
std::string mediaQuerySyntaxFault(const ValueRule&, std::string_view, std::string_view v)
{
    // A closing bracket without an opening one stops the loop at depth -1, which the final test
    // reports. So ")(" fails although its counts are equal, and "(a) and (b" fails with a depth of
    // 1.
    int depth = 0;
    for (const char c : v)
        if ((depth += c == '(' ? 1 : c == ')' ? -1 : 0) < 0)
            break;
    return depth != 0 ? std::string("The brackets of the media query list are not balanced.") : std::string();
}

// The check of each value syntax, in the order of `Syntax` (checked when compiling).
struct SyntaxCheck {
    // Kept in the row only so that the order can be verified when compiling; the lookup goes by
    // index and doesn't read it.
    Syntax syntax;
    // Every check has the same signature, so several ignore the rule or the attribute's name. A
    // function listed for more than one syntax reads r.syntax to tell them apart.
    std::string (*fault)(const ValueRule& r, std::string_view attr, std::string_view value);
};
constexpr SyntaxCheck SyntaxChecks[] = {
    {Syntax::PositiveInteger, integerSyntaxFault},
    {Syntax::NonNegativeInteger, integerSyntaxFault},
    {Syntax::Integer, integerSyntaxFault},
    {Syntax::DateTime, dateTimeSyntaxFault},
    {Syntax::DateOrGlobalDateTime, dateTimeSyntaxFault},
    {Syntax::Url, urlSyntaxFault},
    {Syntax::NonEmptyUrl, urlSyntaxFault},
    {Syntax::UrlList, urlListSyntaxFault},
    {Syntax::Enumerated, enumeratedSyntaxFault},
    {Syntax::Boolean, booleanSyntaxFault},
    {Syntax::Float, floatSyntaxFault},
    {Syntax::Tokens, tokensSyntaxFault},
    {Syntax::Language, languageSyntaxFault},
    {Syntax::IconSizes, iconSizesSyntaxFault},
    {Syntax::AcceptList, acceptListSyntaxFault},
    {Syntax::NavigableTarget, navigableSyntaxFault},
    {Syntax::NavigableName, navigableSyntaxFault},
    {Syntax::NonEmpty, nonEmptySyntaxFault},
    {Syntax::KeyLabels, keyLabelsSyntaxFault},
    {Syntax::MediaQuery, mediaQuerySyntaxFault},
    {Syntax::CustomElementName, customElementNameSyntaxFault},
};
// Compares each row's syntax with its own index, because syntaxFault uses the enumerator as the
// index. A row in the wrong place would apply another syntax's check.
constexpr bool syntaxChecksInOrder()
{
    for (size_t i = 0; i < std::size(SyntaxChecks); ++i)
        if (SyntaxChecks[i].syntax != Syntax(i))
            return false;
    // The size is measured against CustomElementName, which must stay the last value of Syntax. A
    // new syntax goes before it, with its row at the same position in the table.
    return std::size(SyntaxChecks) == size_t(Syntax::CustomElementName) + 1;
}
static_assert(syntaxChecksInOrder(), "one check per value syntax, in the order of Syntax");

// There is no bounds test here; the static_assert above is what ties the index to the table.
std::string syntaxFault(const ValueRule& r, std::string_view attr, std::string_view v)
{
    return SyntaxChecks[size_t(r.syntax)].fault(r, attr, v);
}

}  // namespace

// Runs each attribute through the checks in turn: obsolete, conditions, allowed on the element,
// id, value syntax, references to ids. The row may be null, and then the test for allowed
// attributes is left out while the others still run.
void Checker::attributes(const GumboElement& e, const std::string& name, const HtmlElement* row, size_t at)
{
    // With no row there is no list to compare with, and a row that takes any attribute has nothing
    // to refuse.
    const bool judged = row && !row->attributes.any();
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        const std::string_view attr = a->name;
        if (const char* advice = obsoleteAttributeAdvice(name, attr, a->value)) {
            add(at, HtmlRule::Obsolete, {},
                "The \"" + std::string(attr) + "\" attribute on the \"" + name + "\" element is obsolete. " + advice);
            // An obsolete attribute gets this one message only: its value is not checked, and no
            // id, reference or usemap is taken from it.
            continue;
        }
        for (AttributeFinding& f : attributeConditions(e, name, attr, a->value)) {
            // HtmlRule::Count stands for "no rule" here. Such a finding carries its own message
            // id, and its text is the whole message.
            if (f.rule != HtmlRule::Count)
                add(at, f.rule, {}, f.text);
            else
                add(at, f.id, std::move(f.text));
        }
        // a quote, "<" or "=" in the name is the parser's error, already said here
        if (judged && !globalAttribute(attr) && !row->attributes.has(attr) &&
            attr.find_first_of("\"'<=") == std::string_view::npos)
            add(at, HtmlRule::AttributeNotAllowed, {name, attr, {}, {}});
        if (attr == "id")
            checkId(name, a->value, at);
        // Looked up by the attribute's name alone; the two calls below pick out the rows that
        // apply to this element.
        const AttributeRules& rules = attributeRules(attr);
        checkValueSyntax(rules, name, attr, a->value, at);
        collectIdReferences(rules, name, attr, a->value, at);
        if (attr == "usemap")
            usemaps.emplace_back(at, a->value);
    }
}

// An id: not empty, no spaces, once in the page.
void Checker::checkId(const std::string& name, std::string_view v, size_t at)
{
    // The order matters: an empty id or one with a space is reported and never reaches ids, so a
    // repeat of it is not called a duplicate. The emplace both records the id and tells whether it
    // was there already, so the first element with an id passes and each later one is reported.
    if (v.empty())
        add(at, QXEMessageIdBadAttributeValue, badValueText(v, "id", name, "An ID must not be the empty string."));
    else if (std::find_if(v.begin(), v.end(), [](char c) { return isHtmlSpace(c); }) != v.end())
        add(at, QXEMessageIdBadAttributeValue, badValueText(v, "id", name, "An ID must not contain whitespace."));
    else if (!ids.emplace(v, name).second)
        add(at, QXEMessageIdDuplicateId, "Duplicate ID \"" + std::string(v) + "\".");
}

// The value against the syntax the attribute's rows give it on this element.
void Checker::checkValueSyntax(const AttributeRules& rules, const std::string& name, std::string_view attr,
                               std::string_view v, size_t at)
{
    // The element's number is looked up only if there are rows to compare it with. The -1 is never
    // used, since the loop then has nothing to run over.
    const int element = rules.values.empty() ? -1 : names::elementNumber(name);
    for (const ValueRule* rule : rules.values) {
        const ValueRule& r = *rule;
        if (!r.elements.any() && !r.elements.has(element))
            continue;
        // There is no stop after a fault: if several rows apply to the element, each one that
        // fails adds its own message.
        if (const std::string fault = syntaxFault(r, attr, v); !fault.empty())
            add(at, QXEMessageIdBadAttributeValue, badValueText(v, attr, name, fault));
    }
}

// The ids the value names, judged once the whole page is read.
void Checker::collectIdReferences(const AttributeRules& rules, const std::string& name, std::string_view attr,
                                  std::string_view value, size_t at)
{
    // As in checkValueSyntax, the lookup is spared when the attribute has no reference rows.
    const int element = rules.references.empty() ? -1 : names::elementNumber(name);
    for (const IdReference* reference : rules.references) {
        const IdReference& r = *reference;
        if (!r.elements.any() && !r.elements.has(element))
            continue;
        std::string_view v = value;
        // For a list, " a b " yields "a", then "b"; the last space is trimmed to nothing, end is 0
        // and no reference is added. A rule that isn't a list takes the first word and stops
        // there.
        while (!v.empty()) {
            v = trim(v);
            const size_t end = wordLength(v);
            if (end > 0)
                pending.push_back({at, name, std::string(attr), std::string(v.substr(0, end)), r.target});
            if (!r.list)
                break;
            v.remove_prefix(end);
        }
    }
}

// The rules below run at Step::Values, from the element rules' table: values whose syntax is more
// than a word or a number (QxeConformanceValues.cpp), and the attributes they ask for.

void Checker::addBadValue(const ElementAt& x, const char* attr, const char* value, const std::string& fault)
{
    // An empty fault means the value is good, so callers can pass on the result of a fault
    // function without testing it.
    if (!fault.empty())
        add(x.at, HtmlRule::BadValue, {x.name, attr, value, {}}, ": " + fault);
}

// An img's or a source's srcset and sizes: each other's company, and their syntax.
void Checker::checkSrcsetAndSizes(const ElementAt& x)
{
    const char* srcset = attribute(x.e, "srcset");
    const char* sizes = attribute(x.e, "sizes");
    // Filled in by srcsetFault, so the test for missing sizes has to come after that call. It
    // stays false when there is no srcset.
    bool widths = false;
    if (srcset)
        addBadValue(x, "srcset", srcset, srcsetFault(srcset, sizes != nullptr, widths));
    if (srcset && widths && !sizes)
        add(x.at, QXEMessageIdMissingAttribute,
            "When the \"srcset\" attribute has any image candidate string with a width descriptor, the \"sizes\" "
            "attribute must also be specified.");
    if (sizes && !srcset)
        add(x.at, HtmlRule::ContentModel, {},
            "The \"sizes\" attribute must only be specified if the \"srcset\" attribute is also specified.");
    if (sizes) {
        const char* loading = attribute(x.e, "loading");
        // The flag is true only for an img whose loading is "lazy" in any letter case; a source
        // gets false whatever its loading says.
        addBadValue(x, "sizes", sizes, sizesFault(sizes, x.name == "img" && loading && lowerAsciiCopy(loading) == "lazy"));
    }
}

namespace {

// An input's type's row; an unknown type is reported as such and is a text field.
const InputTypeRow& typeOfInput(const GumboElement& e)
{
    const char* typeValue = attribute(e, "type");
    // A missing type is looked up as "text". Spaces around the type and its letter case make no
    // difference.
    return inputTypeRow(typeValue ? lowerAsciiCopy(trim(typeValue)) : std::string("text"));
}

}  // namespace

// Judges only the attributes whose use depends on the input's type, by the set in the type's row.
// Other attributes are passed over here, as attributes() compares them with the element's own row.
void Checker::checkInputTypeAttributes(const ElementAt& x)
{
    const InputTypeRow& type = typeOfInput(x.e);
    for (unsigned i = 0; i < x.e.attributes.length; ++i) {
        const std::string attr = static_cast<const GumboAttribute*>(x.e.attributes.data[i])->name;
        const int number = names::attributeNumber(attr);
        if (typeDependentInputAttribute(number) && !type.takes.has(number))
            add(x.at, HtmlRule::ContentModel, {},
                "Attribute \"" + attr + "\" not allowed on element \"input\" of the type \"" + std::string(type.type) +
                    "\".");
    }
}

// An input's value, min, max and step in the syntax of its type.
void Checker::checkInputValues(const ElementAt& x)
{
    const InputTypeRow& type = typeOfInput(x.e);
    // An empty value attribute is skipped except for the type range, while an empty min or max
    // goes to inputValueFault for every type.
    for (const char* attr : {"value", "min", "max"})
        if (const char* v = attribute(x.e, attr); v && (*v || std::string_view(attr) != "value" || type.type == "range")) {
            const std::string fault = inputValueFault(v, type.value);
            if (!fault.empty())
                add(x.at, HtmlRule::BadValue, {"input", attr, v, {}}, ": " + fault);
        }
    // The syntax is tested before strtod is called, so its result is only used for a well-formed
    // number. "0.5" and "ANY" pass; "0", "-1" and "abc" are faults. Types that aren't stepped are
    // not judged.
    if (const char* step = attribute(x.e, "step"); step && lowerAsciiCopy(step) != "any" &&
                                                    type.stepped &&
                                                    (!validFloatingPoint(step) || std::strtod(step, nullptr) <= 0))
        add(x.at, QXEMessageIdBadAttributeValue,
            badValueText(step, "step", "input", "Expected a positive number or \"any\"."));
    // Browsers compile the pattern in the Unicode sets mode, so that mode's stricter grammar decides.
    if (const char* pattern = attribute(x.e, "pattern")) {
        // The position in the message is fault.at plus one, so an offset of 0 is shown as 1.
        const js::RegExpFault fault = js::checkRegExpPattern(fromUtf8(pattern), u"v");
        if (fault.found)
            add(x.at, HtmlRule::PatternInvalid, {"input", "pattern", pattern, {}},
                std::to_string(fault.at + 1) + ": " + fault.text);
    }
}

// An image button needs its image and its text.
void Checker::checkInputImage(const ElementAt& x)
{
    // The two tests below are independent, so a button lacking both attributes gets two messages.
    if (typeOfInput(x.e).type != "image")
        return;
    if (!attribute(x.e, "alt"))
        add(x.at, HtmlRule::AttributeMissing, {"input", "alt", {}, {}}, ".");
    if (!attribute(x.e, "src"))
        add(x.at, HtmlRule::AttributeMissing, {"input", "src", {}, {}}, ".");
}

// A textarea that wraps hard says where: its cols.
void Checker::checkTextareaWrap(const ElementAt& x)
{
    // The first test also guards the second, which would otherwise build a string from a null
    // pointer.
    if (attribute(x.e, "wrap") && lowerAsciiCopy(attribute(x.e, "wrap")) == "hard" && !attribute(x.e, "cols"))
        add(x.at, HtmlRule::AttributeMissing, {"textarea", "cols", {}, {}}, ".");
}

// Compares value with max, and only when value is a valid number; a missing or malformed value
// ends the check without a message from here.
void Checker::checkProgressValue(const ElementAt& x)
{
    if (!attribute(x.e, "value") || !validFloatingPoint(attribute(x.e, "value")))
        return;
    const char* max = attribute(x.e, "max");
    // A missing or malformed max counts as 1. So value="3" passes with max="5" but is reported
    // without a max.
    const double limit = max && validFloatingPoint(max) ? std::strtod(max, nullptr) : 1.0;
    const double value = std::strtod(attribute(x.e, "value"), nullptr);
    if (value < 0 || value > limit)
        add(x.at, QXEMessageIdBadAttributeValue,
            "The value of the \"value\" attribute must be between zero and the value of the \"max\" attribute.");
}

// The type attribute of a, link, source, embed and object: a MIME type.
void Checker::checkMimeType(const ElementAt& x)
{
    // Spaces around the type are ignored for the check, but the message quotes the value as
    // written.
    if (const char* type = attribute(x.e, "type"))
        if (const std::string fault = mimeTypeFault(trim(type)); !fault.empty())
            add(x.at, QXEMessageIdBadAttributeValue, badValueText(type, "type", x.name, fault));
}

namespace {

// The first option of a select: a child, or the first in its first option group.
const GumboElement* firstOption(const GumboElement& select, bool& child)
{
    // The children are searched in document order, and a group without options is passed over in
    // favour of what follows it. The flag child is only ever set to true, so the caller must start
    // it at false.
    for (unsigned i = 0; i < select.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(select.children.data[i]);
        if (c->type != GUMBO_NODE_ELEMENT)
            continue;
        if (c->v.element.tag == GUMBO_TAG_OPTION) {
            child = true;
            return &c->v.element;
        }
        if (c->v.element.tag == GUMBO_TAG_OPTGROUP)
            for (unsigned k = 0; k < c->v.element.children.length; ++k) {
                const auto* o = static_cast<const GumboNode*>(c->v.element.children.data[k]);
                if (o->type == GUMBO_NODE_ELEMENT && o->v.element.tag == GUMBO_TAG_OPTION)
                    return &o->v.element;
            }
    }
    return nullptr;
}

// An option's value: its value attribute, else its text.
std::string optionValue(const GumboElement& option)
{
    // An empty value attribute still counts as present and gives "", whatever the option's text
    // is.
    if (const char* v = attribute(option, "value"))
        return v;
    std::string value;
    for (unsigned i = 0; i < option.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(option.children.data[i]);
        // Only the option's own text nodes count, each trimmed before joining; text inside child
        // elements is not collected.
        if (c->type == GUMBO_NODE_TEXT)
            value += trim(c->v.text.text);
    }
    return value;
}

}  // namespace

// A required select shown as a drop-down: its first option is a placeholder, a child of the
// select whose value is empty.
void Checker::checkSelectPlaceholder(const ElementAt& x)
{
    // A size that isn't a number gives 0 from atoll, so such a select is still treated as a
    // drop-down.
    if (!attribute(x.e, "required") || attribute(x.e, "multiple") ||
        (attribute(x.e, "size") && std::atoll(attribute(x.e, "size")) > 1))
        return;
    bool child = false;
    const GumboElement* first = firstOption(x.e, child);
    // A select without options is not reported. A first option with value="" passes as a direct
    // child but fails inside a group, and one with only the text "Choose" fails because that text
    // is its value. The message is placed at the option, not at the select.
    if (first && (!child || !optionValue(*first).empty()))
        add(offsetOf(*first), HtmlRule::ContentModel, {},
            "The first \"option\" element in a \"select\" element with a \"required\" attribute, and without a "
            "\"multiple\" attribute, and without a \"size\" attribute whose value is greater than \"1\", must have "
            "either an empty \"value\" attribute, or must have no text content.");
}

// Without a label an option's text is its label (in a datalist it may have none).
void Checker::checkOptionLabel(const ElementAt& x)
{
    if (attribute(x.e, "label"))
        return;
    bool inDatalist = false, text = false, elements = false;
    // The walk goes outwards and ends at the nearest select or datalist, so a datalist further out
    // than a select has no effect. The flag is set before the test that breaks off.
    for (size_t k = 1; const Open* a = ancestor(k); ++k) {
        if (a->name == "datalist")
            inDatalist = true;
        if (a->name == "select" || a->name == "datalist" || a->name.empty())
            break;
    }
    for (unsigned i = 0; i < x.e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(x.e.children.data[i]);
        // Text of spaces alone doesn't count as content, but a child element does, even if it is
        // empty.
        text = text || (c->type == GUMBO_NODE_TEXT && !trim(c->v.text.text).empty());
        elements = elements || c->type == GUMBO_NODE_ELEMENT;
    }
    if (!inDatalist && !text && !elements)
        add(x.at, HtmlRule::ContentModel, {}, "Element \"option\" without attribute \"label\" must not be empty.");
}

// Without a datetime a time's text is its value.
void Checker::checkTimeText(const ElementAt& x)
{
    if (attribute(x.e, "datetime"))
        return;
    std::string content;
    bool elements = false;
    for (unsigned i = 0; i < x.e.children.length; ++i) {
        const auto* c = static_cast<const GumboNode*>(x.e.children.data[i]);
        // Whitespace nodes are joined in as well, so the spaces between pieces of text are kept;
        // only the ends are trimmed before the check.
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE)
            content += c->v.text.text;
        else if (c->type == GUMBO_NODE_ELEMENT)
            elements = true;
    }
    // Any child element turns the check off, since its text is not gathered in content.
    if (!elements && !validDateTime(trim(content), false))
        add(x.at, QXEMessageIdBadAttributeValue,
            "The text content of element \"time\" was not in the required format (a date, a time or a "
            "duration), and it has no \"datetime\" attribute.");
}

// The autocomplete of a form and its controls.
void Checker::checkAutocomplete(const ElementAt& x)
{
    if (const char* autocomplete = attribute(x.e, "autocomplete")) {
        const char* type = attribute(x.e, "type");
        // Set by autocompleteFault and read only when there is a fault, to choose the rule it is
        // reported under.
        bool contextOnly = false;
        // The type is passed on only for an input that has one; for other elements, or without a
        // type, the string is empty.
        const std::string fault = autocompleteFault(
            autocomplete, x.name, x.name == "input" && type ? lowerAsciiCopy(trim(type)) : std::string(), &contextOnly);
        // A purpose named in the wrong place is a markup fault; the field still names its purpose.
        if (!fault.empty())
            add(x.at, contextOnly ? HtmlRule::AutocompleteContext : HtmlRule::BadValue,
                {x.name, "autocomplete", autocomplete, {}}, ": " + fault);
    }
}

// The rel of link, a, area and form.
void Checker::checkRel(const ElementAt& x)
{
    // The element's name goes along because relFault judges the words for that element.
    if (const char* rel = attribute(x.e, "rel"))
        addBadValue(x, "rel", rel, relFault(rel, x.name));
}

// The attributes a link's types ask for: a preload's as, an alternate style sheet's title.
void Checker::checkLinkTypeAttributes(const ElementAt& x)
{
    const char* rel = attribute(x.e, "rel");
    if (!rel)
        return;
    // The added spaces give the first and last word a neighbour on each side, so has() can read
    // the characters before and after a match without leaving the string.
    const std::string words = " " + lowerAsciiCopy(rel) + " ";
    auto has = [&](const char* w) {
        // A match counts only as a whole word. In "x-preload" the character before "preload" is a
        // hyphen, so the search goes on from the next position.
        for (size_t k = words.find(w); k != std::string::npos; k = words.find(w, k + 1))
            if (isHtmlSpace(words[k - 1]) && isHtmlSpace(words[k + std::strlen(w)]))
                return true;
        return false;
    };
    if (has("preload") && !attribute(x.e, "as"))
        add(x.at, QXEMessageIdMissingAttribute,
            "A \"link\" element with a \"rel\" attribute that contains the value \"preload\" must have an "
            "\"as\" attribute.");
    const char* title = attribute(x.e, "title");
    // The two words may stand in any order and letter case, with others between them. A title of
    // spaces alone counts as missing.
    if (has("alternate") && has("stylesheet") && !(title && !trim(title).empty()))
        add(x.at, QXEMessageIdMissingAttribute,
            "A \"link\" element with a \"rel\" attribute that contains both the values \"alternate\" and "
            "\"stylesheet\" must have a \"title\" attribute with a non-empty value.");
}

}  // namespace qxe::treecheck
