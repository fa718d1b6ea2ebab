// The rows of the standard's tables as spans: the element index, the attributes' value syntax and
// id references, the obsolete elements and attributes, and the roles each element may take. The
// tests read them to try every row through the engine; the checks read the tables directly.
#pragma once

#include "QxeHtmlAttributes.h"
#include "QxeHtmlElements.h"

#include <span>

namespace qxe {

struct ObsoleteElement {
    const char* name;
    const char* advice;
};

struct ObsoleteAttribute {
    const char* name;
    names::ElementSet elements;
    const char* advice;
    const char* conforming = nullptr;   // the one value that is obsolete but conforming (ASCII case ignored)
};

// When a row of the allowed roles or of the implicit roles applies.
enum class When {
    Always,
    WithHref,       // a, area
    EmptyAlt,       // img alt=""
    NonEmptyAlt,    // img with a non-empty alt
    InList,         // li, a child of ul, ol or menu
    InTable,        // a row or cell of a table exposed as a table, grid or treegrid
    InputType,      // input of one of `types` (lower case; "text" for none or an unknown one)
    SingleSelect,   // select without multiple and with no size above 1
    MultiSelect,
    ListedInput,    // input of one of `types` with a list of suggestions (list attribute)
    InGrid,         // a cell of a table exposed as a grid or treegrid
    Landmark,       // header, footer: not inside article, aside, main, nav or section
    Named,          // given a name by aria-label or aria-labelledby
};
// The roles an element may take: the first row of its tag that applies decides ("": none at
// all; "*": any). An element with no row that applies takes any role.
struct AllowedRoles {
    const char* element;   // its name: gumbo knows no tag for some (dialog, search, slot ...)
    When when;
    names::InputTypeSet types;
    names::RoleSet roles;
};

std::span<const HtmlElement> htmlElementRows();
std::span<const ValueRule> valueRuleRows();
std::span<const IdReference> idReferenceRows();
std::span<const ObsoleteElement> obsoleteElementRows();
std::span<const ObsoleteAttribute> obsoleteAttributeRows();
std::span<const AllowedRoles> allowedRoleRows();

// The role an element has of itself, as ARIA in HTML gives it: the first row of its element that
// applies decides; an element with no row that applies has none the checks use.
struct ImplicitRoleRow {
    const char* element;
    When when;
    names::InputTypeSet types;
    const char* role;
};
std::span<const ImplicitRoleRow> implicitRoleRows();

}  // namespace qxe
