// The types of input as one table (QxeInputTypes.h).
#include "QxeInputTypes.h"

#include <algorithm>
#include <iterator>

namespace qxe {

namespace {

// The attributes of input that apply only to some types. An attribute added to a row below must be
// added here too, or the build stops; the reverse is not checked, so a name here that no row takes
// compiles and counts as dependent on the type.
constexpr names::AttributeSet TypeDependentInputAttributes =
    "accept alt autocomplete checked dirname formaction formenctype formmethod formnovalidate formtarget height list max "
    "maxlength min minlength multiple pattern placeholder popovertarget popovertargetaction readonly required size src "
    "step value width";

using V = InputValueSyntax;
// Sorted by type, as the name list is.
constexpr InputTypeRow InputTypeRows[] = {
    {"button", "value popovertarget popovertargetaction", V::None, false},
    {"checkbox", "checked required value", V::None, false},
    {"color", "list value autocomplete", V::Color, false},
    {"date", "min max step list readonly required value autocomplete", V::Date, true},
    {"datetime-local", "min max step list readonly required value autocomplete", V::DateTimeLocal, true},
    {"email", "placeholder maxlength minlength pattern size multiple list readonly required dirname value autocomplete",
     V::Email, false},
    {"file", "multiple accept required", V::None, false},
    {"hidden", "dirname value autocomplete", V::None, false},
    {"image",
     "alt src formaction formenctype formmethod formnovalidate formtarget value width height popovertarget "
     "popovertargetaction",
     V::None, false},
    {"month", "min max step list readonly required value autocomplete", V::Month, true},
    {"number", "placeholder min max step list readonly required value autocomplete", V::Number, true},
    {"password", "placeholder maxlength minlength pattern size readonly required value autocomplete", V::None, false},
    {"radio", "checked required value", V::None, false},
    {"range", "min max step list value autocomplete", V::Number, true},
    {"reset", "value popovertarget popovertargetaction", V::None, false},
    {"search", "placeholder maxlength minlength pattern size list readonly required dirname value autocomplete",
     V::None, false},
    {"submit", "formaction formenctype formmethod formnovalidate formtarget value popovertarget popovertargetaction",
     V::None, false},
    {"tel", "placeholder maxlength minlength pattern size list readonly required dirname value autocomplete", V::None,
     false},
    {"text", "placeholder maxlength minlength pattern size list readonly required dirname value autocomplete", V::None,
     false},
    {"time", "min max step list readonly required value autocomplete", V::Time, true},
    {"url", "placeholder maxlength minlength pattern size list readonly required dirname value autocomplete", V::Url,
     false},
    {"week", "min max step list readonly required value autocomplete", V::Week, true},
};

// One row for each type of the name list, in its order, and no row takes an attribute that does
// not depend on the type.
constexpr bool oneRowForEachType()
{
    // Has to come before the loop, which uses one index for both arrays and runs over the rows
    // alone, so it would not notice extra names at the end of the list.
    if (std::size(InputTypeRows) != std::size(names::InputTypes))
        return false;
    // Compares the types place by place, so a missing, repeated or swapped row fails. The order
    // the binary search needs is thus the name list's own, and that list has to stay sorted.
    for (size_t i = 0; i < std::size(InputTypeRows); ++i)
        if (InputTypeRows[i].type != names::InputTypes[i] || !InputTypeRows[i].takes.within(TypeDependentInputAttributes))
            return false;
    return true;
}
static_assert(oneRowForEachType(), "one row for each input type of qxehtmlnames.h, in its order");

}  // namespace

// Has a row for whatever it is given: an unknown type gets the row of "text", so callers need no
// null check. The type must be lower case, since "DATE" matches no row and would be treated as
// text. The reference is to a static table and stays valid.
const InputTypeRow& inputTypeRow(std::string_view type)
{
    // Lands on the first type not less than the one asked for, which may be a different one: "foo"
    // lands on "hidden", and "datetime" on "datetime-local".
    const auto* row = std::lower_bound(std::begin(InputTypeRows), std::end(InputTypeRows), type,
                                       [](const InputTypeRow& r, std::string_view t) { return r.type < t; });
    if (row != std::end(InputTypeRows) && row->type == type)
        return *row;
    // Calls itself once at most, because "text" has a row; removing or renaming that row would
    // make this recursion endless.
    return inputTypeRow("text");
}

// Tells only whether the type matters for this attribute, not whether a given type takes it; that
// is in the takes set of the type's row. The attribute is passed as a number, not as its name.
bool typeDependentInputAttribute(int attribute)
{
    return TypeDependentInputAttributes.has(attribute);
}

}  // namespace qxe
