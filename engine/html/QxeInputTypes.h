// The types of input as one table: for each type, the attributes it takes of those that depend on
// the type, the syntax of its value (value, min and max) and whether its step counts in a unit of
// its own. Every known type has one row, checked when compiling.
#pragma once

#include "QxeNameLists.h"

#include <cstdint>
#include <string_view>

namespace qxe {

enum class InputValueSyntax : uint8_t { None, Number, Date, Month, Week, Time, DateTimeLocal, Color, Url, Email };

struct InputTypeRow {
    std::string_view type;
    names::AttributeSet takes;  // of TypeDependentInputAttributes, those this type takes
    InputValueSyntax value;
    bool stepped;               // a step in its own unit (a number of days, seconds ...)
};

// The row of a type (lower case, trimmed); an unknown type is a text field.
const InputTypeRow& inputTypeRow(std::string_view type);
// Whether an input takes the attribute numbered `attribute` only for some of its types.
bool typeDependentInputAttribute(int attribute);

}  // namespace qxe
