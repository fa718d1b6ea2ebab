// The accessibility rules a page's tree is checked against: each names the success criterion of
// WCAG 2.2 (level A or AA) it serves and the technique or failure that describes the fault, and
// says whether the fault fails the criterion (an error) or is advice (a warning).
#pragma once

#include "QxeConformance.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// In the order of the table's rows; each row fixes its rule's message id.
enum class A11yRule : uint8_t {
    HtmlLangMissing,
    HtmlLangInvalid,
    ElementLangInvalid,
    DocumentTitle,
    ImageAlt,
    ImageAltFileName,
    InputImageAlt,
    AreaAlt,
    ObjectAlt,
    SvgImageName,
    RoleImageName,
    ServerSideImageMap,
    FormLabel,
    SelectName,
    PlaceholderOnlyLabel,
    ButtonName,
    LinkName,
    SummaryName,
    WidgetName,
    FrameTitle,
    DialogName,
    ViewportNoZoom,
    MetaRefreshReload,
    MetaRefreshRedirect,
    PositiveTabindex,
    AriaHiddenFocus,
    AriaHiddenBody,
    EmptyHeading,
    ListItemOutsideList,
    ListHoldsOther,
    ComplexTableHeaders,
    EmptyTableHeader,
    VideoCaptions,
    DuplicateIdReferenced,
    MovingText,
    NoMainLandmark,
    MainLandmarkTwice,
    LowContrast,
    ContrastUndecided,
    AriaRoleUnknown,
    AriaRoleNotAllowed,
    AriaAttributeUnknown,
    AriaAttributeValue,
    AriaAttributeNotTaken,
    AriaAttributeProhibited,
    AriaAttributeConditional,
    AriaRequiredState,
    AriaRequiredContext,
    AriaRequiredChildren,
    AutocompleteInvalid,
    HeadingOrder,
    NestedInteractive,
    DefinitionListHoldsOther,
    DefinitionItemOutsideList,
    HeadersNameNoCell,
    HeaderWithoutData,
    ImportantSpacing,
    TermWithoutDescription,
    ImageAltPlaceholder,
    TitlePlaceholder,
    ClickWithoutKeyboard,
    PointerOnlyEvents,
    SelectChangeNavigates,
    FocusOutlineRemoved,
    AutocompleteTypeMismatch,
    TargetSize,
    LabelInName,
    ScrollableRegionFocusable,
    LinkInTextBlock,
    LayoutTableHeaders,
    Count
};

enum class A11yLevel : uint8_t {
    Failure,  // the success criterion is not met: an error
    Advice,   // a best practice: a warning
    Note      // something the checks could not decide: a comment
};

struct A11yRuleRow {
    A11yRule rule;
    int32_t id;             // the message id, fixed: stored lists of hidden messages name it
    const char* ruleId;     // the stable rule id, "wcag.<criterion>.<name>"
    A11yLevel level;
    const char* name;       // a short key, as checkers of this kind name their rules
    const char* category;   // the message's category
    const char* criterion;  // "A, 1.1.1" (level, success criterion)
    const char* technique;  // a WCAG technique or failure, "" when none describes the fault
    const char* text;       // the message; "%s" stands for the detail given with the finding
};

const A11yRuleRow& a11yRuleRow(A11yRule rule);
std::span<const A11yRuleRow> a11yRuleRows();
// The row whose message id is `id`, null when none is.
const A11yRuleRow* a11yRuleById(int32_t id);
// "[WCAG 2.2 A, 1.1.1; F65]": the criterion and technique a message names.
std::string a11yReference(const A11yRuleRow& row);

// A markup rule and an accessibility rule that name one fault: where both are found at one place,
// the user is shown one message, the markup one carrying the accessibility rule's reference.
struct SameFault {
    std::string_view markupRule;
    std::string_view attribute;  // FromMarkup: the markup finding's attribute ("" any)
    A11yRule a11y;
    // FromMarkup: the accessibility finding is made from the markup finding (its rule and fields);
    // Walk: the accessibility checks find it on their own.
    enum Said : uint8_t { FromMarkup, Walk } said;
};
std::span<const SameFault> sameFaults();
// Whether a message of `markupRule` and one of the accessibility rule of message id `a11yId` name one fault.
bool sameFault(std::string_view markupRule, int32_t a11yId);

// The finding of a rule at byte `at`: its message id, level, flags, category and text.
ConformanceFinding a11yFinding(A11yRule rule, size_t at, std::string_view detail = {});

}  // namespace qxe
