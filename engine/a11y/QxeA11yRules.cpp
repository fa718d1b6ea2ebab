// The accessibility rules as a table: what each finds, the success criterion of WCAG 2.2 it serves
// and the technique or failure that describes the fault. A fault that fails a criterion is an
// error; advice (a best practice) is a warning; what could not be decided is a comment.
#include "QxeA11yRules.h"
#include "QxeHtmlRules.h"

#include "qxeapi.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace qxe {

namespace {

using enum A11yRule;
using enum A11yLevel;

// Each rule's message id is fixed in its row: users keep lists of hidden message ids, so a row
// added or moved never renumbers another (tests pin every id).
constexpr int32_t First = QXEMessageIdAccessibilityFirst;

// A rule's place in this table is its number in A11yRule, so a new rule goes at the same place in
// both. Its id offset is written out and must not be reused, even for a rule that is dropped,
// because users' lists of hidden messages hold the ids. In a message, %s is replaced by the
// finding's detail and %% gives one percent sign; a message without %s ignores the detail. A rule
// that no technique describes has "" in that column, not null, since a11yReference reads its first
// character.
constexpr A11yRuleRow Rows[] = {
    {HtmlLangMissing, First + 0, "wcag.3.1.1.html-has-lang",
     Failure, "html-has-lang", "Language", "A, 3.1.1", "H57",
     "The html element has no lang attribute: assistive technology cannot tell the page's language. Add lang with its language, such as lang=\"en\"."},
    {HtmlLangInvalid, First + 1, "wcag.3.1.1.html-lang-valid",
     Failure, "html-lang-valid", "Language", "A, 3.1.1", "H57",
     "The lang attribute of the html element, \"%s\", names no language. Use a language tag such as \"en\" or \"fr-CA\"."},
    {ElementLangInvalid, First + 2, "wcag.3.1.2.valid-lang",
     Failure, "valid-lang", "Language", "AA, 3.1.2", "H58",
     "The lang attribute \"%s\" names no language. Use a language tag such as \"en\" or \"fr-CA\"."},
    {DocumentTitle, First + 3, "wcag.2.4.2.document-title",
     Failure, "document-title", "Navigation", "A, 2.4.2", "H25",
     "The page has no title that names it. Give the head a title element that says what the page is about."},
    {ImageAlt, First + 4, "wcag.1.1.1.image-alt",
     Failure, "image-alt", "Text Alternatives", "A, 1.1.1", "F65",
     "The image has no text alternative: give it an alt attribute (alt=\"\" when it is only decoration)."},
    {ImageAltFileName, First + 5, "wcag.1.1.1.image-alt-file-name",
     Failure, "image-alt-file-name", "Text Alternatives", "A, 1.1.1", "F30",
     "The text alternative \"%s\" is a file name, not a description of the image. Say what the image shows (alt=\"\" when it is only decoration)."},
    {InputImageAlt, First + 6, "wcag.1.1.1.input-image-alt",
     Failure, "input-image-alt", "Text Alternatives", "A, 1.1.1", "H36",
     "The image button has no text alternative: its alt attribute should say what it does."},
    {AreaAlt, First + 7, "wcag.1.1.1.area-alt",
     Failure, "area-alt", "Text Alternatives", "A, 1.1.1", "H24",
     "The image map's area has no text alternative: its alt attribute should say where the link goes."},
    {ObjectAlt, First + 8, "wcag.1.1.1.object-alt",
     Failure, "object-alt", "Text Alternatives", "A, 1.1.1", "H53",
     "The object has no text alternative (an aria-label, a title or a fallback text). Give it a fallback text inside it or an aria-label."},
    {SvgImageName, First + 9, "wcag.1.1.1.svg-img-alt",
     Failure, "svg-img-alt", "Text Alternatives", "A, 1.1.1", "ARIA6",
     "The SVG image (role=\"img\") has no accessible name: give it a <title>, an aria-label or aria-labelledby."},
    {RoleImageName, First + 10, "wcag.1.1.1.role-img-alt",
     Failure, "role-img-alt", "Text Alternatives", "A, 1.1.1", "ARIA6",
     "The element with role=\"img\" has no accessible name: give it an aria-label or aria-labelledby."},
    {ServerSideImageMap, First + 11, "wcag.2.1.1.server-side-image-map",
     Failure, "server-side-image-map", "Keyboard", "A, 2.1.1", "",
     "A server-side image map (ismap) cannot be used from the keyboard: use a client-side map (usemap) or links."},
    {FormLabel, First + 12, "wcag.4.1.2.label",
     Failure, "label", "Forms", "A, 4.1.2", "F68",
     "The form field (%s) has no label: give it a <label>, aria-label or aria-labelledby."},
    {SelectName, First + 13, "wcag.4.1.2.select-name",
     Failure, "select-name", "Forms", "A, 4.1.2", "F68",
     "The select element has no label: give it a <label>, aria-label or aria-labelledby."},
    {PlaceholderOnlyLabel, First + 14, "wcag.3.3.2.placeholder-label",
     Failure, "placeholder-label", "Forms", "A, 3.3.2", "H44",
     "The form field (%s) is labelled only by its placeholder, which goes when the user types: give it a <label>."},
    {ButtonName, First + 15, "wcag.4.1.2.button-name",
     Failure, "button-name", "Names and Roles", "A, 4.1.2", "F68",
     "The button has no accessible name: give it text content, an aria-label or a text alternative for its image."},
    {LinkName, First + 16, "wcag.2.4.4.link-name",
     Failure, "link-name", "Names and Roles", "A, 2.4.4", "F89",
     "The link has no accessible name: give it text content, an aria-label or a text alternative for its image."},
    {SummaryName, First + 17, "wcag.4.1.2.summary-name",
     Failure, "summary-name", "Names and Roles", "A, 4.1.2", "F68",
     "The summary element has no accessible name: give it text content or an aria-label."},
    {WidgetName, First + 18, "wcag.4.1.2.aria-widget-name",
     Failure, "aria-widget-name", "Names and Roles", "A, 4.1.2", "ARIA14",
     "The element with role=\"%s\" has no accessible name: give it text content, an aria-label or aria-labelledby."},
    {FrameTitle, First + 19, "wcag.4.1.2.frame-title",
     Failure, "frame-title", "Names and Roles", "A, 4.1.2", "H64",
     "The %s has no title that says what it holds."},
    {DialogName, First + 20, "wcag.4.1.2.aria-dialog-name",
     Advice, "aria-dialog-name", "Names and Roles", "A, 4.1.2", "ARIA16",
     "The dialog has no accessible name: give it aria-labelledby naming its heading, or an aria-label."},
    {ViewportNoZoom, First + 21, "wcag.1.4.4.meta-viewport",
     Failure, "meta-viewport", "Sensory and Visual Cues", "AA, 1.4.4", "",
     "The viewport stops users from zooming (%s): let them zoom to at least 200 %%."},
    {MetaRefreshReload, First + 22, "wcag.2.2.1.meta-refresh",
     Failure, "meta-refresh", "Time and Media", "A, 2.2.1", "F41",
     "The page reloads itself after %s seconds, which users cannot stop or extend. Let users reload it themselves."},
    {MetaRefreshRedirect, First + 23, "wcag.2.2.1.meta-refresh-redirect",
     Failure, "meta-refresh", "Time and Media", "A, 2.2.1", "F40",
     "The page goes to another address after %s seconds, which users cannot stop or extend: redirect on the server."},
    {PositiveTabindex, First + 24, "wcag.2.4.3.tabindex",
     Advice, "tabindex", "Keyboard", "A, 2.4.3", "F44",
     "A tabindex above 0 (%s) takes the element out of the page's focus order: use 0 or -1 and order the markup."},
    {AriaHiddenFocus, First + 25, "wcag.4.1.2.aria-hidden-focus",
     Failure, "aria-hidden-focus", "Names and Roles", "A, 4.1.2", "",
     "The %s can take the keyboard focus inside content hidden from assistive technology (aria-hidden=\"true\"). Take it out of the focus order (tabindex=\"-1\") or do not hide it."},
    {AriaHiddenBody, First + 26, "wcag.4.1.2.aria-hidden-body",
     Failure, "aria-hidden-body", "Names and Roles", "A, 4.1.2", "",
     "aria-hidden=\"true\" on the body hides the whole page from assistive technology. Remove it."},
    {EmptyHeading, First + 27, "wcag.2.4.6.empty-heading",
     Advice, "empty-heading", "Structure", "AA, 2.4.6", "G130",
     "The heading is empty: give it text, or remove it."},
    {ListItemOutsideList, First + 28, "wcag.1.3.1.listitem",
     Failure, "listitem", "Structure", "A, 1.3.1", "H48",
     "The list item is not in a list (ul, ol or menu). Put it in a ul or ol."},
    {ListHoldsOther, First + 29, "wcag.1.3.1.list",
     Failure, "list", "Structure", "A, 1.3.1", "H48",
     "The list holds a <%s> element: a ul or ol may hold only li elements (and script or template)."},
    {ComplexTableHeaders, First + 30, "wcag.1.3.1.th-has-scope",
     Failure, "th-has-scope", "Tables", "A, 1.3.1", "H63",
     "The table has header cells in more than one row or column, and this th says neither its scope nor is named by headers."},
    {EmptyTableHeader, First + 31, "wcag.1.3.1.empty-table-header",
     Advice, "empty-table-header", "Tables", "A, 1.3.1", "H51",
     "The table header cell is empty: give it text that names its row or column."},
    {VideoCaptions, First + 32, "wcag.1.2.2.video-caption",
     Failure, "video-caption", "Time and Media", "A, 1.2.2", "H95",
     "The video has no captions track (<track kind=\"captions\">). Add one."},
    // F77 is a failure of 4.1.1, which WCAG 2.2 removes; the name or relation the id carries is
    // what fails, under 4.1.2, which no technique describes.
    {DuplicateIdReferenced, First + 33, "wcag.4.1.2.duplicate-id-aria",
     Failure, "duplicate-id-aria", "Names and Roles", "A, 4.1.2", "",
     "The id \"%s\" is given to more than one element and is named by a label or an ARIA attribute: which element is "
     "meant cannot be told. Give each element an id of its own."},
    {MovingText, First + 34, "wcag.2.2.2.marquee",
     Failure, "marquee", "Time and Media", "A, 2.2.2", "F16",
     "The %s element moves its text, and users cannot pause it."},
    {NoMainLandmark, First + 35, "wcag.1.3.1.landmark-one-main",
     Advice, "landmark-one-main", "Structure", "A, 1.3.1", "ARIA11",
     "The page marks its header, navigation or footer as landmarks but has no main landmark (<main> or role=\"main\") that leads to its content."},
    {MainLandmarkTwice, First + 36, "wcag.1.3.1.landmark-no-duplicate-main",
     Advice, "landmark-no-duplicate-main", "Structure", "A, 1.3.1", "ARIA11",
     "The page has more than one main landmark."},
    {LowContrast, First + 37, "wcag.1.4.3.color-contrast",
     Failure, "color-contrast", "Colour", "AA, 1.4.3", "G18",
     "The text's contrast with its background is %s."},
    {ContrastUndecided, First + 38, "wcag.1.4.3.color-contrast-undecided",
     Note, "color-contrast-undecided", "Colour", "AA, 1.4.3", "G18",
     "The contrast of some text was not checked: %s."},
    // ARIA that assistive technology cannot use: the markup check's findings said again here.
    {AriaRoleUnknown, First + 39, "wcag.4.1.2.aria-roles",
     Failure, "aria-roles", "Names and Roles", "A, 4.1.2", "ARIA4",
     "The role names no ARIA role, so assistive technology cannot tell what the element is (%s). Use one of ARIA's roles, or none."},
    {AriaRoleNotAllowed, First + 40, "wcag.4.1.2.aria-allowed-role",
     Advice, "aria-allowed-role", "Names and Roles", "A, 4.1.2", "ARIA4",
     "The element may not take this role, which hides or contradicts what it is (%s). Remove the role, or use an element that has it."},
    {AriaAttributeUnknown, First + 41, "wcag.4.1.2.aria-valid-attr",
     Failure, "aria-valid-attr", "Names and Roles", "A, 4.1.2", "ARIA5",
     "The attribute is none of ARIA's states and properties and tells assistive technology nothing (%s). Correct its name or remove it."},
    {AriaAttributeValue, First + 42, "wcag.4.1.2.aria-valid-attr-value",
     Failure, "aria-valid-attr-value", "Names and Roles", "A, 4.1.2", "ARIA5",
     "The ARIA state or property has a value ARIA does not define (%s). Use one of its values."},
    {AriaAttributeNotTaken, First + 43, "wcag.4.1.2.aria-allowed-attr",
     Failure, "aria-allowed-attr", "Names and Roles", "A, 4.1.2", "ARIA5",
     "The element's role does not take this ARIA state or property (%s). Remove the attribute."},
    {AriaAttributeProhibited, First + 44, "wcag.4.1.2.aria-prohibited-attr",
     Failure, "aria-prohibited-attr", "Names and Roles", "A, 4.1.2", "ARIA5",
     "The element's role may not be named, so assistive technology may not say its name (%s)."},
    {AriaAttributeConditional, First + 45, "wcag.4.1.2.aria-conditional-attr",
     Failure, "aria-conditional-attr", "Names and Roles", "A, 4.1.2", "ARIA5",
     "The ARIA state restates or contradicts what the element says of itself (%s)."},
    {AriaRequiredState, First + 46, "wcag.4.1.2.aria-required-attr",
     Failure, "aria-required-attr", "Names and Roles", "A, 4.1.2", "ARIA5",
     "The element's role needs a state the element does not give (%s)."},
    {AriaRequiredContext, First + 47, "wcag.1.3.1.aria-required-parent",
     Failure, "aria-required-parent", "Structure", "A, 1.3.1", "ARIA4",
     "The element's role lives only inside another role, which no ancestor has (%s). Put it inside an element of that role."},
    {AriaRequiredChildren, First + 48, "wcag.1.3.1.aria-required-children",
     Failure, "aria-required-children", "Structure", "A, 1.3.1", "ARIA4",
     "The element with role=\"%s\" must own elements of the roles it is made of, and only those. Give its children those roles, or remove the role."},
    {AutocompleteInvalid, First + 49, "wcag.1.3.5.autocomplete-valid",
     Failure, "autocomplete-valid", "Forms", "AA, 1.3.5", "H98",
     "The autocomplete value names no purpose a browser or assistive technology knows (%s). Use a purpose from the standard's list, such as \"email\"."},
    {HeadingOrder, First + 50, "wcag.1.3.1.heading-order",
     Advice, "heading-order", "Structure", "A, 1.3.1", "G141",
     "The heading skips levels, so its place in the outline is unclear (%s). Use the next level down."},
    {NestedInteractive, First + 51, "wcag.4.1.2.nested-interactive",
     Failure, "nested-interactive", "Names and Roles", "A, 4.1.2", "",
     "The %s holds an element that takes the focus: assistive technology does not present what a control holds. Move that element out of it."},
    {DefinitionListHoldsOther, First + 52, "wcag.1.3.1.definition-list",
     Failure, "definition-list", "Structure", "A, 1.3.1", "H40",
     "The description list holds a <%s> element: a dl may hold only dt and dd groups (and div, script or template)."},
    {DefinitionItemOutsideList, First + 53, "wcag.1.3.1.dlitem",
     Failure, "dlitem", "Structure", "A, 1.3.1", "H40",
     "The <%s> element is not in a description list (dl). Put it in a dl."},
    {HeadersNameNoCell, First + 54, "wcag.1.3.1.td-headers-attr",
     Failure, "td-headers-attr", "Tables", "A, 1.3.1", "H43",
     "The headers attribute names \"%s\", which is no other cell of this table. Name the id of a header cell of this table."},
    {HeaderWithoutData, First + 55, "wcag.1.3.1.th-has-data-cells",
     Failure, "th-has-data-cells", "Tables", "A, 1.3.1", "H51",
     "The table header cell heads no data cell of its %s. Use td, or let it head a row or column of data."},
    {ImportantSpacing, First + 56, "wcag.1.4.12.avoid-inline-spacing",
     Failure, "avoid-inline-spacing", "Sensory and Visual Cues", "AA, 1.4.12", "C36",
     "The style attribute fixes %s with !important, so users' own text spacing cannot override it. Drop !important."},
    {TermWithoutDescription, First + 57, "wcag.1.3.1.definition-list-term",
     Failure, "definition-list", "Structure", "A, 1.3.1", "H40",
     "The term (dt) has no description (dd) after it: a description list pairs each group of terms with descriptions."},
    {ImageAltPlaceholder, First + 58, "wcag.1.1.1.image-alt-placeholder",
     Failure, "image-alt-placeholder", "Text Alternatives", "A, 1.1.1", "F30",
     "The text alternative \"%s\" is a placeholder word, not a description of the image: say what the image shows "
     "(alt=\"\" when it is only decoration)."},
    {TitlePlaceholder, First + 59, "wcag.2.4.2.document-title-placeholder",
     Failure, "document-title-placeholder", "Navigation", "A, 2.4.2", "F25",
     "The title \"%s\" is an editor's placeholder and names nothing: give the page a title that says what it is about."},
    {ClickWithoutKeyboard, First + 60, "wcag.2.1.1.click-without-keyboard",
     Failure, "click-without-keyboard", "Keyboard", "A, 2.1.1", "F42",
     "The <%s> element runs a script when clicked but is no link or button and cannot take the keyboard focus: use a "
     "button, or a link with href, or give it a role, tabindex=\"0\" and a key handler."},
    {PointerOnlyEvents, First + 61, "wcag.2.1.1.pointer-only-events",
     Failure, "pointer-only-events", "Keyboard", "A, 2.1.1", "F54",
     "The <%s> element runs its script only on mouse events: add onclick or key handlers so the keyboard can use it too."},
    {SelectChangeNavigates, First + 62, "wcag.3.2.2.select-change-navigates",
     Failure, "select-change-navigates", "Predictable", "A, 3.2.2", "F37",
     "The select goes to another page or submits its form as soon as its choice changes, so keyboard users cannot look "
     "through its options: let a button next to it do that."},
    {FocusOutlineRemoved, First + 63, "wcag.2.4.7.focus-outline-removed",
     Failure, "focus-outline-removed", "Keyboard", "AA, 2.4.7", "F78",
     "The style rule for \"%s\" removes the focus outline and gives no other focus indicator: keep the outline, or "
     "give the focused element a border, shadow or background of its own."},
    {AutocompleteTypeMismatch, First + 64, "wcag.1.3.5.autocomplete-type-mismatch",
     Failure, "autocomplete-type-mismatch", "Forms", "AA, 1.3.5", "H98",
     "The autocomplete purpose and the input's type disagree (%s), so assistive technology and browsers are told the "
     "wrong purpose: give the purpose the field collects."},
    {TargetSize, First + 65, "wcag.2.5.8.target-size",
     Failure, "target-size", "Input Modalities", "AA, 2.5.8", "C42",
     "The %s, under 24 by 24 CSS pixels, beside other targets and with no spacing that makes up for it: give it a "
     "min-width and min-height of 24px (or padding), or keep 24px between it and the next target."},
    {LabelInName, First + 66, "wcag.2.5.3.label-content-name-mismatch",
     Failure, "label-content-name-mismatch", "Input Modalities", "A, 2.5.3", "F96",
     "The accessible name does not contain the visible label (%s), so speech users who say what they see cannot "
     "use it: begin the aria-label with the visible text, or drop it."},
    {ScrollableRegionFocusable, First + 67, "wcag.2.1.1.scrollable-region-focusable",
     Failure, "scrollable-region-focusable", "Keyboard", "A, 2.1.1", "",
     "The <%s> scrolls its content but neither it nor anything in it can take the focus, so keyboard users cannot "
     "scroll it: give it tabindex=\"0\" (and a role and name), or let it grow with its content."},
    {LinkInTextBlock, First + 68, "wcag.1.4.1.link-in-text-block",
     Failure, "link-in-text-block", "Colour", "A, 1.4.1", "F73",
     "The link in the text is told from the text around it by colour alone, and the two contrast %s, below 3:1: "
     "underline it (or give it another cue than colour)."},
    {LayoutTableHeaders, First + 69, "wcag.1.3.1.layout-table-headers",
     Failure, "layout-table-headers", "Tables", "A, 1.3.1", "F46",
     "The table presented as layout (role=\"presentation\" or \"none\") holds a <%s>, which tells assistive "
     "technology it is a table of data: use td and no caption in a layout table, or drop the role if it holds data."},
};

// a11yRuleRow indexes the table with the rule's number and checks no bounds, so a rule without a
// row would read past the end. The offsets here run from 0 to 69, which makes 70 rows; an
// enumerator added before Count without its row stops the build at this line.
static_assert(std::size(Rows) == size_t(A11yRule::Count), "a row for each rule");

// The count alone would not notice two rows that changed places. With ButtonName and LinkName
// swapped, a finding about a link would carry the button's text, id and criterion, as a11yRuleRow
// goes by position and does not compare the row's rule with the one asked for.
static_assert(rowsInRuleOrder(Rows), "the rows are in the rules' order");

// Runs at compile time for the assertion below and compares each pair of rows once, 70 * 69 / 2 =
// 2415 pairs. The rule ids are compared as string_view because comparing two char pointers would
// compare addresses, not text. The shorter name further along a row is not checked and may repeat:
// "meta-refresh" stands in both the reload and the redirect row, whose rule ids differ.
constexpr bool uniqueIds()
{
    for (size_t i = 0; i < std::size(Rows); ++i)
        for (size_t j = i + 1; j < std::size(Rows); ++j)
            if (Rows[i].id == Rows[j].id || std::string_view(Rows[i].ruleId) == Rows[j].ruleId)
                return false;
    return true;
}
// a11yRuleById returns the first row with an id, so a second row with the same one could never be
// found by it, and hiding one message would hide the other too. An offset copied along with a row
// and left unchanged is caught here.
static_assert(uniqueIds(), "each rule has a message id and a rule id of its own");

// Pairs rules of the markup check with the rules here that report the same fault. The relation is
// many to many, so a search must compare both sides and not stop at the first row with a matching
// markup rule: "html.content-model" stands beside four list rules, and AriaAttributeNotTaken comes
// from two markup rules. FromMarkup marks the ARIA and autocomplete rules, whose findings are the
// markup check's said again; the rows marked Walk are for the others.
constexpr SameFault SameFaults[] = {
    {"html.aria.role-unknown", "", AriaRoleUnknown, SameFault::FromMarkup},
    {"html.aria.role-not-allowed", "", AriaRoleNotAllowed, SameFault::FromMarkup},
    {"html.aria.attribute-unknown", "", AriaAttributeUnknown, SameFault::FromMarkup},
    {"html.aria.value", "", AriaAttributeValue, SameFault::FromMarkup},
    {"html.aria.attribute-not-taken", "", AriaAttributeNotTaken, SameFault::FromMarkup},
    {"html.aria.attribute-on-summary", "", AriaAttributeNotTaken, SameFault::FromMarkup},
    {"html.aria.name-prohibited", "", AriaAttributeProhibited, SameFault::FromMarkup},
    {"html.aria.native-conflict", "", AriaAttributeConditional, SameFault::FromMarkup},
    {"html.aria.required-state", "", AriaRequiredState, SameFault::FromMarkup},
    {"html.aria.required-context", "", AriaRequiredContext, SameFault::FromMarkup},
    {"html.attr.bad-value", "autocomplete", AutocompleteInvalid, SameFault::FromMarkup},
    {"html.img.alt-missing", "", ImageAlt, SameFault::Walk},
    {"html.attr.missing-required", "", InputImageAlt, SameFault::Walk},
    {"html.attr.missing-required", "", AreaAlt, SameFault::Walk},
    {"html.attr.bad-value", "", HtmlLangInvalid, SameFault::Walk},
    {"html.attr.bad-value", "", ElementLangInvalid, SameFault::Walk},
    {"html.id.duplicate", "", DuplicateIdReferenced, SameFault::Walk},
    {"html.content-model", "", ListHoldsOther, SameFault::Walk},
    {"html.content-model", "", ListItemOutsideList, SameFault::Walk},
    {"html.content-model", "", DefinitionListHoldsOther, SameFault::Walk},
    {"html.content-model", "", DefinitionItemOutsideList, SameFault::Walk},
    {"html.id.reference", "", HeadersNameNoCell, SameFault::Walk},
    {"html.obsolete", "", MovingText, SameFault::Walk},
    {"html.heading.skips-level", "", HeadingOrder, SameFault::Walk},
};

// Chooses what a11yFinding expands. When templates are reworded the rule id takes the place of the
// English sentence, and since no rule id holds a percent sign the detail then does not appear.
// LinkName would read "wcag.2.4.4.link-name [WCAG 2.2 A, 2.4.4; F89]".
const char* templateOf(const A11yRuleRow& row)
{
    return templatesReworded() ? row.ruleId : row.text;
}

}  // namespace

// A direct index, which the assertions on the table's size and order make valid for each rule
// below Count. Count itself is not a rule and must not be passed. The reference is to a constant
// table, so it may be kept for as long as the program runs.
const A11yRuleRow& a11yRuleRow(A11yRule rule)
{
    return Rows[size_t(rule)];
}

// Builds the bracketed ending of a message from the row's criterion, which already holds the level
// and the number, and its technique. ImageAlt gives "[WCAG 2.2 A, 1.1.1; F65]".
std::string a11yReference(const A11yRuleRow& row)
{
    std::string text = "[WCAG 2.2 ";
    text += row.criterion;
    // Without a technique the semicolon goes too: ServerSideImageMap gives "[WCAG 2.2 A, 2.1.1]".
    if (*row.technique) {
        text += "; ";
        text += row.technique;
    }
    text += ']';
    return text;
}

// Finds a row from a message id, which unlike an A11yRule may be any number, also one that belongs
// to another check. It therefore searches and may return null, where a11yRuleRow takes a valid
// rule and returns a reference.
const A11yRuleRow* a11yRuleById(int32_t id)
{
    // The ids are compared one by one instead of taking id - First as an index. Ids stay fixed
    // when rows move, so an offset need not remain equal to its row's position, and an id outside
    // the table needs no range check of its own.
    for (const A11yRuleRow& row : Rows)
        if (row.id == id)
            return &row;
    // No row has this id. Callers must test for null before they use the result, as sameFault
    // does.
    return nullptr;
}

// Gives a view of the constant table without copying it, so it stays valid throughout the program.
// A caller that wants the partners of one rule has to go through all the rows, as either side may
// occur more than once.
std::span<const SameFault> sameFaults()
{
    return SameFaults;
}

// Tells whether a markup finding and an accessibility finding are about one kind of fault. It
// compares rules, not places in the text: that two findings lie at the same element is for the
// caller to establish.
bool sameFault(std::string_view markupRule, int32_t a11yId)
{
    // The pairs are kept by rule and the caller has a message id, so the id is first turned into
    // its row. An id that is not an accessibility rule's has no row, and the answer is then false.
    const A11yRuleRow* row = a11yRuleById(a11yId);
    // Both sides must match in the same row. "html.img.alt-missing" with First + 4 is ImageAlt and
    // gives true; with First + 6 it is InputImageAlt, which is paired with
    // "html.attr.missing-required" instead, and gives false. The second column and the FromMarkup
    // or Walk mark play no part in the answer.
    return row && std::any_of(std::begin(SameFaults), std::end(SameFaults), [&](const SameFault& f) {
               return f.a11y == row->rule && f.markupRule == markupRule;
           });
}

// The rows come in the rules' order, so a row's index in the span is also its rule's number.
// Message ids should still be read from the rows and not worked out from that index.
std::span<const A11yRuleRow> a11yRuleRows()
{
    return Rows;
}

// Turns a rule, a position and a detail into a complete finding: the template is expanded, the
// WCAG reference is added, and the severity, category and rule id are taken from the row. Checks
// thus supply only what differs from one finding to the next, and wording and severity are changed
// in the table alone.
ConformanceFinding a11yFinding(A11yRule rule, size_t at, std::string_view detail)
{
    const A11yRuleRow& row = a11yRuleRow(rule);
    std::string text;
    // The template is expanded by hand and not by a printf function, so the detail may have any
    // length and hold any characters. It often comes from the page itself, and a percent sign in
    // it, as in an alt text of "50%s", is copied as it stands because only the template is
    // scanned.
    for (const char* c = templateOf(row); *c; ++c) {
        // Looking one character ahead stays within the string: if the percent sign is the last
        // character, c[1] is the terminating zero and neither pair matches.
        if (c[0] == '%' && c[1] == 's') {
            text.append(detail);
            // Steps over the "s"; the loop's own step then moves past it. Without this the letter
            // would be printed after the detail.
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            // ViewportNoZoom needs this case: its "200 %%" comes out as "200 %".
            text += '%';
            ++c;
        } else {
            // Ordinary characters are copied, and so is a percent sign followed by anything but
            // "s" or another percent sign.
            text += *c;
        }
    }
    // The reference is added after the expansion, so it is not scanned for placeholders and is
    // present whether the sentence or the rule id was used as the template.
    text += ' ';
    text += a11yReference(row);
    // The text is moved into the finding and must not be used after this line, so anything to be
    // added to the message has to come before it.
    ConformanceFinding f{at, row.id, std::move(text)};
    // Failure becomes an error and Advice a warning; what remains, Note, becomes a comment.
    // EmptyHeading is therefore a warning, and ContrastUndecided, the one Note in the table, a
    // comment. A level added to A11yRuleLevel's values would also end up as a comment unless it is
    // given a case here.
    f.type = row.level == Failure ? QXETypeError : row.level == Advice ? QXETypeWarning : QXETypeComment;
    // Set on findings of all levels, so they can be told from the markup check's findings by the
    // flag, without comparing id ranges.
    f.flags = QXEMessageAccessibility;
    f.category = row.category;
    // The rule id is stored apart from the text, so it identifies the rule whichever template the
    // message was made from.
    f.rule = row.ruleId;
    return f;
}

}  // namespace qxe
