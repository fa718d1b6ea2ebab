// The markup rules whose findings other checks read (the accessibility checks, libtidy's filter):
// each with its stable rule id, its message id and its one template, in one table.
#pragma once

#include "QxeConformance.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qxe {

enum class HtmlRule : uint8_t {
    BadValue,
    RoleUnknown,
    RoleNotAllowed,
    AriaAttributeUnknown,
    AriaValue,
    AriaNamingProhibited,
    AriaNotTaken,
    AriaOnSummary,
    AriaNativeConflict,
    AriaRequiredState,
    AriaRequiredContext,
    ImgAltMissing,
    AttributeNotAllowed,
    AutocompleteContext,
    PatternInvalid,
    AttributeMissing,
    ContentModel,
    Obsolete,
    Count  // also: no row (a finding its check words alone)
};

// A template names the finding's fields: {element}, {attribute}, {value} (on one line), {role}, and
// {why}, the detail the check gives.
struct HtmlRuleRow {
    HtmlRule rule;
    int32_t id;          // the message id
    const char* ruleId;  // "html.<what>.<fault>"
    const char* text;
};

// True when each row of a rule table stands at its rule's place, so that a rule finds its row by
// index (the markup rules' and the accessibility rules' tables).
template <typename Row, size_t N>
constexpr bool rowsInRuleOrder(const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (size_t(rows[i].rule) != i)
            return false;
    return true;
}

std::span<const HtmlRuleRow> htmlRuleRows();
// The finding of `rule` at byte `at`: its id, rule id, fields and the text its template makes.
ConformanceFinding htmlFinding(HtmlRule rule, size_t at, const FindingAbout& about, std::string_view why = {});

}  // namespace qxe
