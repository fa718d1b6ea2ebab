// The markup rules other checks read, as a table: rule id, message id and template each.
#include "QxeHtmlRules.h"

#include "QxeText.h"
#include "qxeapi.h"

#include <iterator>

namespace qxe {

namespace {

using enum HtmlRule;

// The rule's number is the index of its row, so a new rule needs its enumerator and its row at the
// same place. Rules may share a message id, and RoleUnknown and RoleNotAllowed even share their
// text, so only the rule id tells them apart. Watch the punctuation before {why}: BadValue ends
// right after the element, so its detail must bring its own ": " or full stop, while AriaValue
// already has the colon and wants the bare detail.
constexpr HtmlRuleRow Rows[] = {
    {BadValue, QXEMessageIdBadAttributeValue, "html.attr.bad-value",
     "Bad value \"{value}\" for attribute \"{attribute}\" on element \"{element}\"{why}"},
    {RoleUnknown, QXEMessageIdBadRole, "html.aria.role-unknown",
     "Bad value \"{value}\" for attribute \"role\" on element \"{element}\"."},
    {RoleNotAllowed, QXEMessageIdBadRole, "html.aria.role-not-allowed",
     "Bad value \"{value}\" for attribute \"role\" on element \"{element}\"."},
    {AriaAttributeUnknown, QXEMessageIdContentModel, "html.aria.attribute-unknown",
     "Attribute \"{attribute}\" not allowed on element \"{element}\" at this point: it is no ARIA state or property."},
    {AriaValue, QXEMessageIdBadAttributeValue, "html.aria.value",
     "Bad value \"{value}\" for attribute \"{attribute}\" on element \"{element}\": {why}"},
    {AriaNamingProhibited, QXEMessageIdContentModel, "html.aria.name-prohibited",
     "The \"{attribute}\" attribute must not be specified on any \"{element}\" element unless the element has a "
     "\"role\" value other than \"caption\", \"code\", \"deletion\", \"emphasis\", \"generic\", \"insertion\", "
     "\"paragraph\", \"presentation\", \"strong\", \"subscript\", or \"superscript\"."},
    {AriaNotTaken, QXEMessageIdContentModel, "html.aria.attribute-not-taken",
     "Attribute \"{attribute}\" not allowed on element \"{element}\" at this point: its role \"{role}\" does not take "
     "it{why}"},
    {AriaOnSummary, QXEMessageIdContentModel, "html.aria.attribute-on-summary",
     "The \"{attribute}\" attribute must not be used on any \"summary\" element that is a summary for its parent "
     "\"details\" element."},
    {AriaNativeConflict, QXEMessageIdContentModel, "html.aria.native-conflict",
     "The \"{attribute}\" attribute must not be used on an \"{element}\" element which has a \"type\" attribute whose "
     "value is \"{value}\"."},
    {AriaRequiredState, QXEMessageIdMissingAttribute, "html.aria.required-state",
     "Element \"{element}\" is missing required attribute \"{attribute}\" (its role is \"{role}\")."},
    {AriaRequiredContext, QXEMessageIdContentModel, "html.aria.required-context",
     "An element with \"role={role}\" must be contained in, or owned by, an element with the \"role\" value {why}."},
    {ImgAltMissing, QXEMessageIdMissingAttribute, "html.img.alt-missing", "<img> lacks \"alt\" attribute"},
    {AttributeNotAllowed, QXEMessageIdUnknownAttribute, "html.attr.not-allowed",
     "<{element}> proprietary attribute \"{attribute}\""},
    {AutocompleteContext, QXEMessageIdBadAttributeValue, "html.attr.autocomplete-context",
     "Bad value \"{value}\" for attribute \"{attribute}\" on element \"{element}\"{why}"},
    {PatternInvalid, QXEMessageIdBadAttributeValue, "html.attr.pattern-invalid",
     "Bad value \"{value}\" for attribute \"pattern\" on element \"{element}\": not a regular expression in the \"v\" mode browsers compile it in; at character {why}"},
    {AttributeMissing, QXEMessageIdMissingAttribute, "html.attr.missing-required",
     "Element \"{element}\" is missing required attribute \"{attribute}\"{why}"},
    // What an element, text or attribute may stand where it stands, and the obsolete features: the
    // check words the fault, as the standard's many content models each need their own sentence.
    {ContentModel, QXEMessageIdContentModel, "html.content-model", "{why}"},
    {Obsolete, QXEMessageIdObsolete, "html.obsolete", "{why}"},
};

// Count is the last enumerator, so its value is the number of rules. The array takes its size from
// its rows, and one row too few would let the last rule index past the end.
static_assert(std::size(Rows) == size_t(HtmlRule::Count), "a row for each rule");

// The size check alone would let two swapped rows through, and each rule would then report the
// other's id and text.
static_assert(rowsInRuleOrder(Rows), "the rows are in the rules' order");

// Fills a template in one pass from left to right. Inserted text is not scanned again, so a value
// that itself contains "{element}" comes out as written. With the element "font" and the attribute
// "x", the AttributeNotAllowed template becomes: <font> proprietary attribute "x".
std::string expand(const char* text, const FindingAbout& about, std::string_view why)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        const std::string_view rest = c;
        // Tries one field name at the current position; on a match it appends the value and moves
        // the loop's own pointer, which is why it captures by reference.
        const auto field = [&](std::string_view name, std::string_view value) {
            if (!rest.starts_with(name))
                return false;
            out.append(value);
            // Stops on the closing brace, since the loop's increment steps over it: "{why}" has
            // five characters, so this adds four and the loop adds the fifth.
            c += name.size() - 1;
            return true;
        };
        // The brace test spares ordinary characters the field tests, and the chain ends at the
        // first field that matches. The value is put on one line here, so line breaks in the
        // markup do not break up the message.
        if (*c == '{' && (field("{element}", about.element) || field("{attribute}", about.attribute) ||
                          field("{value}", oneLine(about.value)) || field("{role}", about.role) || field("{why}", why)))
            continue;
        // A brace that starts none of the five fields is copied like any other character, so a
        // misspelt field name shows up literally in the message.
        out += *c;
    }
    return out;
}

}  // namespace

// The rows come in the order of HtmlRule, so a caller may index the span by rule too.
std::span<const HtmlRuleRow> htmlRuleRows()
{
    return Rows;
}

// The rule must be one that has a row: Count is no valid argument, as it would index past the
// table.
ConformanceFinding htmlFinding(HtmlRule rule, size_t at, const FindingAbout& about, std::string_view why)
{
    const HtmlRuleRow& row = Rows[size_t(rule)];
    // The fields go along unchanged beside the text made from them, so a reader of the finding
    // gets the value as given, not the one-line form used in the message.
    return ruleFinding(at, row.id, row.ruleId, expand(row.text, about, why), about);
}

// Makes only the text of the BadValue rule, without a finding. The parameters start with the
// value, but FindingAbout is filled by position with element and attribute first, so take care
// when changing either order.
std::string badValueText(std::string_view value, std::string_view attribute, std::string_view element,
                         std::string_view why)
{
    // Supplies the punctuation that the template leaves to {why}: with no reason the sentence just
    // ends in a full stop, otherwise ": " and the reason follow, and the reason has to bring its
    // own full stop.
    const std::string detail = why.empty() ? std::string(".") : ": " + std::string(why);
    return expand(Rows[size_t(BadValue)].text, {element, attribute, value, {}}, detail);
}

}  // namespace qxe
