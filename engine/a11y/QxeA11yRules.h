// The accessibility rules a page's tree is checked against: each names the success criterion of
// WCAG 2.2 (level A or AA) it serves and the technique or failure that describes the fault, and
// says whether the fault fails the criterion (an error) or is advice (a warning).
#pragma once

#include "QxeConformance.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

// In the order of the table's rows; a rule's message id is QXEMessageIdAccessibilityFirst plus it.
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
    Count
};

enum class A11yLevel : uint8_t {
    Failure,  // the success criterion is not met: an error
    Advice,   // a best practice: a warning
    Note      // something the checks could not decide: a comment
};

struct A11yRuleRow {
    A11yRule rule;
    A11yLevel level;
    const char* name;       // a short key, as checkers of this kind name their rules
    const char* category;   // the message's category
    const char* criterion;  // "A, 1.1.1" (level, success criterion)
    const char* technique;  // a WCAG technique or failure, "" when none describes the fault
    const char* text;       // the message; "%s" stands for the detail given with the finding
};

const A11yRuleRow& a11yRuleRow(A11yRule rule);

// The finding of a rule at byte `at`: its message id, level, flags, category and text.
ConformanceFinding a11yFinding(A11yRule rule, size_t at, std::string_view detail = {});

}  // namespace qxe
