// ARIA in HTML: the roles of WAI-ARIA 1.2 (with the digital publishing and graphics modules),
// which of them each element may take, the aria-* states and properties with their value types,
// the roles whose elements may not be named, and the roles that live only inside another.
#include "QxeConformanceRules.h"

#include "qxeapi.h"
#include "QxeHtmlRows.h"
#include "QxeNameLists.h"
#include "QxeText.h"

#include <algorithm>
#include <cstring>

namespace qxe {

namespace {

// The roles authors may give: names::AriaRoles.
constexpr bool anAriaRole(std::string_view role)
{
    // Roles are tested as given, with no change of case here: firstRole and checkRole pass a
    // lower-case copy of what the author wrote, and the table checks pass their own lower-case
    // literals.
    return names::in(names::AriaRoles, role);
}

// Shared text for the section row of AllowedRoleRows below. Its words are parted by single spaces,
// and the space at the end of each line of the literal matters: without it the last word of one
// line would run into the first of the next.
constexpr const char* SectionRoles =
    "alert alertdialog application banner complementary contentinfo dialog doc-abstract doc-acknowledgments "
    "doc-afterword doc-appendix doc-bibliography doc-chapter doc-colophon doc-conclusion doc-credit doc-credits "
    "doc-dedication doc-endnotes doc-epigraph doc-epilogue doc-errata doc-example doc-foreword doc-glossary "
    "doc-index doc-introduction doc-notice doc-pagelist doc-part doc-preface doc-prologue doc-pullquote doc-qna "
    "doc-toc document feed group log main marquee navigation none note presentation region search status tabpanel";
constexpr const char* ListRoles = "list directory group listbox menu menubar none presentation radiogroup tablist toolbar tree";
constexpr const char* TextInputRoles = "textbox combobox searchbox spinbutton";
// Read from the top by checkRole: the first row whose element and condition both fit decides, and
// later ones are not asked. An element with no fitting row may take any known role, so a div,
// which has no row, takes them all, and so does an a without href, whose one row asks for
// WithHref. Taking a row away therefore loosens the rule for its element.
constexpr AllowedRoles AllowedRoleRows[] = {
    {"a", When::WithHref, nullptr,
     "link button checkbox menuitem menuitemcheckbox menuitemradio option radio switch tab treeitem doc-backlink "
     "doc-biblioref doc-glossref doc-noteref"},
    {"area", When::WithHref, nullptr, "link"},
    {"article", When::Always, nullptr, "article application document feed main none presentation region"},
    {"aside", When::Always, nullptr,
     "complementary doc-dedication doc-example doc-footnote doc-glossary doc-pullquote doc-tip feed none note "
     "presentation region search"},
    {"audio", When::Always, nullptr, "application"},
    {"video", When::Always, nullptr, "application"},
    {"base", When::Always, nullptr, ""},
    {"br", When::Always, nullptr, "none presentation"},
    {"button", When::Always, nullptr,
     "button checkbox combobox gridcell link menuitem menuitemcheckbox menuitemradio option radio separator slider "
     "switch tab treeitem"},
    {"caption", When::Always, nullptr, ""},
    {"col", When::Always, nullptr, ""},
    {"colgroup", When::Always, nullptr, ""},
    {"datalist", When::Always, nullptr, ""},
    {"dd", When::Always, nullptr, ""},
    {"details", When::Always, nullptr, ""},
    {"dialog", When::Always, nullptr, "dialog alertdialog"},
    {"dl", When::Always, nullptr, "group list none presentation"},
    {"dt", When::Always, nullptr, "term listitem"},
    {"embed", When::Always, nullptr, "application document img image none presentation"},
    {"fieldset", When::Always, nullptr, "group none presentation radiogroup"},
    {"figcaption", When::Always, nullptr, "group none presentation"},
    {"footer", When::Always, nullptr, "contentinfo generic group none presentation doc-footnote"},
    {"form", When::Always, nullptr, "form none presentation search"},
    {"h1", When::Always, nullptr, "heading none presentation tab doc-subtitle"},
    {"h2", When::Always, nullptr, "heading none presentation tab doc-subtitle"},
    {"h3", When::Always, nullptr, "heading none presentation tab doc-subtitle"},
    {"h4", When::Always, nullptr, "heading none presentation tab doc-subtitle"},
    {"h5", When::Always, nullptr, "heading none presentation tab doc-subtitle"},
    {"h6", When::Always, nullptr, "heading none presentation tab doc-subtitle"},
    {"head", When::Always, nullptr, ""},
    {"header", When::Always, nullptr, "banner generic group none presentation"},
    {"hr", When::Always, nullptr, "separator none presentation doc-pagebreak"},
    {"html", When::Always, nullptr, ""},
    {"iframe", When::Always, nullptr, "application document img image none presentation"},
    {"img", When::EmptyAlt, nullptr, "none presentation"},
    {"img", When::NonEmptyAlt, nullptr,
     "img image button checkbox link menuitem menuitemcheckbox menuitemradio meter option progressbar radio "
     "scrollbar separator slider switch tab treeitem doc-cover"},
    {"input", When::InputType, "button",
     "button checkbox combobox link menuitem menuitemcheckbox menuitemradio option radio switch tab"},
    {"input", When::InputType, "checkbox", "checkbox button menuitemcheckbox option switch"},
    {"input", When::InputType, "image",
     "button checkbox link menuitem menuitemcheckbox menuitemradio radio switch"},
    {"input", When::InputType, "radio", "radio menuitemradio"},
    {"input", When::InputType, "text search tel url email", TextInputRoles},
    {"input", When::InputType, "number", "spinbutton"},
    {"input", When::InputType, "range", "slider"},
    {"input", When::InputType, "reset submit", "button"},
    {"input", When::InputType, "color date datetime-local file hidden month password time week", ""},
    {"label", When::Always, nullptr, ""},
    {"legend", When::Always, nullptr, ""},
    {"li", When::InList, nullptr, "listitem"},
    {"link", When::Always, nullptr, ""},
    {"main", When::Always, nullptr, "main"},
    {"map", When::Always, nullptr, ""},
    {"menu", When::Always, nullptr, ListRoles},
    {"meta", When::Always, nullptr, ""},
    {"meter", When::Always, nullptr, ""},
    {"nav", When::Always, nullptr,
     "navigation doc-index doc-pagelist doc-toc menu menubar none presentation tablist"},
    {"noscript", When::Always, nullptr, ""},
    {"object", When::Always, nullptr, "application document img image"},
    {"ol", When::Always, nullptr, ListRoles},
    {"optgroup", When::Always, nullptr, "group"},
    {"option", When::Always, nullptr, "option"},
    {"param", When::Always, nullptr, ""},
    {"picture", When::Always, nullptr, ""},
    {"progress", When::Always, nullptr, "progressbar"},
    {"script", When::Always, nullptr, ""},
    {"search", When::Always, nullptr, "search form group none presentation region"},
    {"section", When::Always, nullptr, SectionRoles},
    {"select", When::SingleSelect, nullptr, "combobox menu"},
    {"select", When::MultiSelect, nullptr, "listbox"},
    {"slot", When::Always, nullptr, ""},
    {"source", When::Always, nullptr, ""},
    {"style", When::Always, nullptr, ""},
    {"summary", When::Always, nullptr, ""},
    {"template", When::Always, nullptr, ""},
    {"textarea", When::Always, nullptr, "textbox"},
    {"title", When::Always, nullptr, ""},
    {"track", When::Always, nullptr, ""},
    {"ul", When::Always, nullptr, ListRoles},
    {"tr", When::InTable, nullptr, ""},
    {"td", When::InTable, nullptr, ""},
    {"th", When::InTable, nullptr, ""},
};

// A row of the allowed roles names an element, input types and roles, and some case of it comes
// before every other row of its element would decide it: an input type given twice, or a row after
// one that always applies, is never read.
constexpr bool rowReachable(size_t n)
{
    // Compares row n with the rows above it only, since checkRole reads downward and stops at the
    // first that applies. Rows of other elements cannot get in its way and are passed over.
    const AllowedRoles& row = AllowedRoleRows[n];
    for (size_t i = 0; i < n; ++i) {
        const AllowedRoles& earlier = AllowedRoleRows[i];
        if (std::string_view(earlier.element) != row.element)
            continue;
        // An earlier row with the same condition applies wherever this one would, so this one
        // would be dead. Input type rows are left out of that test because two of them share a
        // condition and still differ in their types.
        if (earlier.when == When::Always || (earlier.when == row.when && row.when != When::InputType))
            return false;
        // For input types the lists are compared instead: a row for "reset" placed below the one
        // for "reset submit" would be refused, while "range" below "number" is fine.
        if (row.when == When::InputType && row.types.within(earlier.types))
            return false;
    }
    return true;
}
// Evaluated by the compiler through the static_assert below, so a misspelt element or a row put in
// the wrong place stops the build and costs nothing at run time.
constexpr bool roleRowsSound()
{
    for (size_t n = 0; n < std::size(AllowedRoleRows); ++n) {
        const AllowedRoles& row = AllowedRoleRows[n];
        if (!names::anElement(row.element) || !rowReachable(n))
            return false;
    }
    return true;
}
static_assert(roleRowsSound(), "each row of the allowed roles names an element of HTML, and is reached");

// The roles elements have of themselves, as ARIA in HTML gives them (the accessibility checks read
// this table too): the first row of an element that applies decides. A header, footer or section
// that is no landmark has no row: the checks leave its aria-* attributes to the global rules.
constexpr const char* TextFieldTypes = "text email tel url";
// Order carries meaning here, because implicitRoleOf takes the first row that applies. A td inside
// a grid satisfies InGrid and InTable alike, so the gridcell row has to stand above the cell row;
// likewise a text input with a list attribute must meet the combobox row before the textbox one.
// The checks below do not notice such a swap, since the conditions differ. Elements missing from
// the table, and inputs of types not named in it such as color, have no role of their own.
constexpr ImplicitRoleRow ImplicitRoleRows[] = {
    {"a", When::WithHref, nullptr, "link"},
    {"a", When::Always, nullptr, "generic"},
    {"area", When::WithHref, nullptr, "link"},
    {"area", When::Always, nullptr, "generic"},
    {"article", When::Always, nullptr, "article"},
    {"aside", When::Always, nullptr, "complementary"},
    {"b", When::Always, nullptr, "generic"},
    {"bdi", When::Always, nullptr, "generic"},
    {"bdo", When::Always, nullptr, "generic"},
    {"button", When::Always, nullptr, "button"},
    {"caption", When::Always, nullptr, "caption"},
    {"code", When::Always, nullptr, "code"},
    {"data", When::Always, nullptr, "generic"},
    {"datalist", When::Always, nullptr, "listbox"},
    {"del", When::Always, nullptr, "deletion"},
    {"details", When::Always, nullptr, "group"},
    {"dialog", When::Always, nullptr, "dialog"},
    {"div", When::Always, nullptr, "generic"},
    {"em", When::Always, nullptr, "emphasis"},
    {"fieldset", When::Always, nullptr, "group"},
    {"footer", When::Landmark, nullptr, "contentinfo"},
    {"form", When::Always, nullptr, "form"},
    {"h1", When::Always, nullptr, "heading"},
    {"h2", When::Always, nullptr, "heading"},
    {"h3", When::Always, nullptr, "heading"},
    {"h4", When::Always, nullptr, "heading"},
    {"h5", When::Always, nullptr, "heading"},
    {"h6", When::Always, nullptr, "heading"},
    {"header", When::Landmark, nullptr, "banner"},
    {"hr", When::Always, nullptr, "separator"},
    {"i", When::Always, nullptr, "generic"},
    {"img", When::EmptyAlt, nullptr, "presentation"},
    {"img", When::Always, nullptr, "img"},
    {"input", When::ListedInput, "text search tel url email", "combobox"},
    {"input", When::InputType, "checkbox", "checkbox"},
    {"input", When::InputType, "radio", "radio"},
    {"input", When::InputType, "range", "slider"},
    {"input", When::InputType, "number", "spinbutton"},
    {"input", When::InputType, "button submit reset image", "button"},
    {"input", When::InputType, "search", "searchbox"},
    {"input", When::InputType, TextFieldTypes, "textbox"},
    {"ins", When::Always, nullptr, "insertion"},
    {"li", When::InList, nullptr, "listitem"},
    {"li", When::Always, nullptr, "generic"},
    {"main", When::Always, nullptr, "main"},
    {"menu", When::Always, nullptr, "list"},
    {"nav", When::Always, nullptr, "navigation"},
    {"ol", When::Always, nullptr, "list"},
    {"optgroup", When::Always, nullptr, "group"},
    {"option", When::Always, nullptr, "option"},
    {"p", When::Always, nullptr, "paragraph"},
    {"pre", When::Always, nullptr, "generic"},
    {"progress", When::Always, nullptr, "progressbar"},
    {"q", When::Always, nullptr, "generic"},
    {"s", When::Always, nullptr, "deletion"},
    {"samp", When::Always, nullptr, "generic"},
    {"search", When::Always, nullptr, "search"},
    {"section", When::Named, nullptr, "region"},
    {"select", When::MultiSelect, nullptr, "listbox"},
    {"select", When::Always, nullptr, "combobox"},
    {"small", When::Always, nullptr, "generic"},
    {"span", When::Always, nullptr, "generic"},
    {"strong", When::Always, nullptr, "strong"},
    {"sub", When::Always, nullptr, "subscript"},
    {"sup", When::Always, nullptr, "superscript"},
    {"table", When::Always, nullptr, "table"},
    {"tbody", When::InTable, nullptr, "rowgroup"},
    {"tbody", When::Always, nullptr, "generic"},
    {"td", When::InGrid, nullptr, "gridcell"},
    {"td", When::InTable, nullptr, "cell"},
    {"td", When::Always, nullptr, "generic"},
    {"textarea", When::Always, nullptr, "textbox"},
    {"tfoot", When::InTable, nullptr, "rowgroup"},
    {"tfoot", When::Always, nullptr, "generic"},
    {"th", When::InTable, nullptr, "columnheader"},
    {"th", When::Always, nullptr, "generic"},
    {"thead", When::InTable, nullptr, "rowgroup"},
    {"thead", When::Always, nullptr, "generic"},
    {"tr", When::InTable, nullptr, "row"},
    {"tr", When::Always, nullptr, "generic"},
    {"u", When::Always, nullptr, "generic"},
    {"ul", When::Always, nullptr, "list"},
};

// Each row names an element of HTML and an ARIA role, and comes before any row of its element
// that always applies.
constexpr bool implicitRowsSound()
{
    // Every pair of rows is compared at compile time; the table is small enough for that to be of
    // no concern.
    for (size_t n = 0; n < std::size(ImplicitRoleRows); ++n) {
        const ImplicitRoleRow& row = ImplicitRoleRows[n];
        if (!names::anElement(row.element) || !anAriaRole(row.role))
            return false;
        // A row is refused when an earlier one of its element applies without condition, or has
        // the same condition. InputType and ListedInput rows are spared the second test, as they
        // differ by their types; those types are not compared here, so keep them apart by hand
        // when adding an input row.
        for (size_t i = 0; i < n; ++i)
            if (std::string_view(ImplicitRoleRows[i].element) == row.element &&
                (ImplicitRoleRows[i].when == When::Always ||
                 (row.when != When::InputType && row.when != When::ListedInput && ImplicitRoleRows[i].when == row.when)))
                return false;
    }
    return true;
}
static_assert(implicitRowsSound(), "each implicit role row names an element and a role of ARIA, and is reached");

// The roles under which a table's rows and cells are a table's.
constexpr names::RoleSet TableRoles = "table grid treegrid";
// Ancestors that do not count as a role's context.
constexpr names::RoleSet SkippedForContext = "generic none presentation";
// A header or footer inside one of these is no banner or content information of the page.
constexpr names::ElementSet SectioningOrMain = "article aside main nav section";

// Roles whose elements may not be named by aria-label, aria-labelledby or aria-braillelabel, and
// which take no role-specific states: such an element without a role of its own takes only the
// global ones.
constexpr names::RoleSet UnnamedRoles =
    "caption code deletion emphasis generic insertion paragraph presentation strong subscript superscript";
// All three are marked global in AriaAttributes, so the test of supported roles would let them
// through on any element. checkAriaAttribute asks this set first for that reason.
constexpr names::AttributeSet NamingAttributes = "aria-label aria-labelledby aria-braillelabel";

// Roles that exist only inside one of their context roles (generic and presentational
// elements between them do not count).
struct RequiredContext {
    // Roles that share one set of contexts. A role belongs in one row only: checkRequiredContext
    // stops after the first row that names it.
    names::RoleSet roles;
    // One of these on the nearest ancestor that counts is enough. With "group" in the list, an
    // option inside a group passes without a look at what the group itself is in.
    names::RoleSet context;
};
// Traced for a tab: in a span inside an element of role tablist, the span's generic role is
// skipped and tablist is found. Directly inside a nav, the nearest role is navigation, which is
// not in the row, and the tab is reported.
constexpr RequiredContext RequiredContexts[] = {
    {"tab", "tablist"},
    {"listitem", "list directory group"},
    {"row", "table grid rowgroup treegrid"},
    {"option", "listbox group combobox"},   // a select of one choice is a combo box
    {"menuitem menuitemcheckbox menuitemradio", "menu menubar group"},
    {"treeitem", "tree group"},
    {"cell gridcell columnheader rowheader", "row"},
    {"rowgroup", "table grid treegrid"},
};

// States a role must be given, unless the element carries them itself (a checkbox input its
// checked state, a range input its value, a heading element its level).
struct RequiredState {
    // Roles that need the attribute when an author gives them. Roles an element has by itself do
    // not bring the check about.
    names::RoleSet roles;
    const char* attribute;
    // Elements that already carry the state, matched by name; on these a missing attribute is not
    // reported.
    names::ElementSet nativeElements;
    names::InputTypeSet nativeTypes;    // of an input (not given: any element of nativeElements)
};
// A switch on an input of type checkbox needs no aria-checked, but on a button it does. A meter
// element passes for aria-valuenow although the row lists the type "range", because the types
// narrow down input elements alone.
constexpr RequiredState RequiredStates[] = {
    {"checkbox switch radio menuitemcheckbox menuitemradio", "aria-checked", "input", "checkbox radio"},
    {"combobox", "aria-expanded", "select", nullptr},
    {"slider scrollbar meter", "aria-valuenow", "input meter progress", "range"},
    {"heading", "aria-level", "h1 h2 h3 h4 h5 h6", nullptr},
};

// The value types of the states and properties.
enum class AriaType {
    // The words are compared exactly, so "TRUE" or " true" is a fault.
    TrueFalse,
    TrueFalseUndefined,
    Tristate,   // true false mixed undefined
    Token,      // one of `values`
    Tokens,     // a set of `values`
    // IdRef and IdRefs get the same test in ariaValueFault: the value must not be blank. Whether
    // the IDs exist in the document is not looked at there.
    IdRef,
    IdRefs,
    // May carry a minus sign: aria-rowcount, aria-colcount and aria-setsize use -1 to say that the
    // total is not known.
    Integer,
    Positive,   // an integer of 1 or more
    // Zero has a meaning for aria-rowspan, the one attribute of this type: the cell reaches to the
    // end of its row group.
    NonNegative,
    Number,
    // Takes any text, the empty one included.
    String,
};
struct AriaAttribute {
    // Spelled as in names::AriaAttributes and at the same index; the static_assert after the table
    // compares the two lists entry by entry.
    const char* name;
    AriaType type;
    // Marks attributes that skip the look into SupportedAttributes, though the ones in
    // NamingAttributes are still refused on roles that may not be named.
    bool global;            // allowed on every element, whatever its role
    // Words parted by spaces, read for Token and Tokens alone and null for the other types. A row
    // of either of those types must give them, since ariaValueFault builds its message from this
    // pointer.
    const char* values;
};
// In the order of names::AriaAttributes: looked up by binary search.
constexpr AriaAttribute AriaAttributes[] = {
    {"aria-activedescendant", AriaType::IdRef, false, nullptr},
    {"aria-atomic", AriaType::TrueFalse, true, nullptr},
    {"aria-autocomplete", AriaType::Token, false, "inline list both none"},
    {"aria-braillelabel", AriaType::String, true, nullptr},
    {"aria-brailleroledescription", AriaType::String, true, nullptr},
    {"aria-busy", AriaType::TrueFalse, true, nullptr},
    {"aria-checked", AriaType::Tristate, false, nullptr},
    {"aria-colcount", AriaType::Integer, false, nullptr},
    {"aria-colindex", AriaType::Positive, false, nullptr},
    {"aria-colindextext", AriaType::String, false, nullptr},
    {"aria-colspan", AriaType::Positive, false, nullptr},
    {"aria-controls", AriaType::IdRefs, true, nullptr},
    {"aria-current", AriaType::Token, true, "page step location date time true false"},
    {"aria-describedby", AriaType::IdRefs, true, nullptr},
    {"aria-description", AriaType::String, true, nullptr},
    {"aria-details", AriaType::IdRefs, true, nullptr},
    {"aria-disabled", AriaType::TrueFalse, true, nullptr},
    {"aria-dropeffect", AriaType::Tokens, true, "copy execute link move none popup"},
    {"aria-errormessage", AriaType::IdRefs, true, nullptr},
    {"aria-expanded", AriaType::TrueFalseUndefined, false, nullptr},
    {"aria-flowto", AriaType::IdRefs, true, nullptr},
    {"aria-grabbed", AriaType::TrueFalseUndefined, true, nullptr},
    {"aria-haspopup", AriaType::Token, true, "false true menu listbox tree grid dialog"},
    {"aria-hidden", AriaType::TrueFalseUndefined, true, nullptr},
    {"aria-invalid", AriaType::Token, true, "grammar false spelling true"},
    {"aria-keyshortcuts", AriaType::String, true, nullptr},
    {"aria-label", AriaType::String, true, nullptr},
    {"aria-labelledby", AriaType::IdRefs, true, nullptr},
    {"aria-level", AriaType::Positive, false, nullptr},
    {"aria-live", AriaType::Token, true, "assertive off polite"},
    {"aria-modal", AriaType::TrueFalse, false, nullptr},
    {"aria-multiline", AriaType::TrueFalse, false, nullptr},
    {"aria-multiselectable", AriaType::TrueFalse, false, nullptr},
    {"aria-orientation", AriaType::Token, false, "horizontal vertical undefined"},
    {"aria-owns", AriaType::IdRefs, true, nullptr},
    {"aria-placeholder", AriaType::String, false, nullptr},
    {"aria-posinset", AriaType::Positive, false, nullptr},
    {"aria-pressed", AriaType::Tristate, false, nullptr},
    {"aria-readonly", AriaType::TrueFalse, false, nullptr},
    {"aria-relevant", AriaType::Tokens, true, "additions all removals text"},
    {"aria-required", AriaType::TrueFalse, false, nullptr},
    {"aria-roledescription", AriaType::String, true, nullptr},
    {"aria-rowcount", AriaType::Integer, false, nullptr},
    {"aria-rowindex", AriaType::Positive, false, nullptr},
    {"aria-rowindextext", AriaType::String, false, nullptr},
    {"aria-rowspan", AriaType::NonNegative, false, nullptr},
    {"aria-selected", AriaType::TrueFalseUndefined, false, nullptr},
    {"aria-setsize", AriaType::Integer, false, nullptr},
    {"aria-sort", AriaType::Token, false, "ascending descending none other"},
    {"aria-valuemax", AriaType::Number, false, nullptr},
    {"aria-valuemin", AriaType::Number, false, nullptr},
    {"aria-valuenow", AriaType::Number, false, nullptr},
    {"aria-valuetext", AriaType::String, false, nullptr},
};
// Ties this table to the shared list of names. What it proves is the same order, not a sorted one:
// the binary search in checkAriaAttribute rests on names::AriaAttributes being sorted.
constexpr bool ariaAttributesAreTheNames()
{
    // Sizes come first, so that the loop below cannot run past the end of the shorter list.
    if (std::size(AriaAttributes) != std::size(names::AriaAttributes))
        return false;
    for (size_t i = 0; i < std::size(AriaAttributes); ++i)
        if (AriaAttributes[i].name != names::AriaAttributes[i])
            return false;
    return true;
}
static_assert(ariaAttributesAreTheNames(), "one row for each ARIA attribute of qxehtmlnames.h, in its order (binary search)");

// The roles that take each state or property that is not global (their own or inherited).
struct SupportedBy {
    // Found by a linear search from the top, so the order of the rows is free.
    const char* attribute;
    // Compared with the role in effect, whether the author gave it or the element has it by
    // itself.
    names::RoleSet roles;
};
// Used by the four aria-value* rows, so that a role added here takes the whole family at once.
constexpr const char* ValueRoles = "meter progressbar scrollbar separator slider spinbutton";
constexpr const char* SetRoles =
    "article comment listitem menuitem menuitemcheckbox menuitemradio option radio row tab treeitem";
constexpr const char* CellRoles = "cell columnheader gridcell rowheader";
// Each attribute that AriaAttributes marks as not global has its row here. Nothing enforces this:
// checkAriaAttribute reports nothing when it finds no row, so a new attribute that is not global
// and is left out here would be accepted on every role.
constexpr SupportedBy SupportedAttributes[] = {
    {"aria-activedescendant",
     "application combobox grid group listbox menu menubar radiogroup row searchbox spinbutton tablist textbox toolbar "
     "tree treegrid"},
    {"aria-autocomplete", "combobox searchbox textbox"},
    {"aria-checked", "checkbox menuitemcheckbox menuitemradio option radio switch treeitem"},
    {"aria-colcount", "grid table treegrid"},
    {"aria-colindex", "cell columnheader gridcell row rowheader"},
    {"aria-colindextext", "cell columnheader gridcell row rowheader"},
    {"aria-colspan", CellRoles},
    {"aria-expanded",
     "application button checkbox columnheader combobox gridcell group link listbox menuitem menuitemcheckbox "
     "menuitemradio region row rowheader switch tab treeitem"},
    {"aria-level", "comment heading listitem row treeitem"},
    {"aria-modal", "alertdialog dialog"},
    {"aria-multiline", "searchbox textbox"},
    {"aria-multiselectable", "grid listbox tablist tree treegrid"},
    {"aria-orientation", "listbox menu menubar radiogroup scrollbar separator slider tablist toolbar tree treegrid"},
    {"aria-placeholder", "searchbox textbox"},
    {"aria-posinset", SetRoles},
    {"aria-pressed", "button"},
    {"aria-readonly",
     "checkbox columnheader combobox grid gridcell listbox radiogroup rowheader searchbox slider spinbutton switch "
     "textbox treegrid"},
    {"aria-required",
     "checkbox columnheader combobox gridcell listbox radiogroup rowheader searchbox spinbutton switch textbox tree "
     "treegrid"},
    {"aria-rowcount", "grid table treegrid"},
    {"aria-rowindex", "cell columnheader gridcell row rowheader"},
    {"aria-rowindextext", "cell columnheader gridcell row rowheader"},
    {"aria-rowspan", CellRoles},
    {"aria-selected", "columnheader gridcell option row rowheader tab treeitem"},
    {"aria-setsize", SetRoles},
    {"aria-sort", "columnheader rowheader"},
    {"aria-valuemax", ValueRoles},
    {"aria-valuemin", ValueRoles},
    {"aria-valuenow", ValueRoles},
    {"aria-valuetext", ValueRoles},
};

// Native semantics an aria-* attribute must not restate: (element, input types, attribute).
struct NativeConflict {
    // Compared before the types, which mean something for an input only.
    GumboTag tag;
    names::InputTypeSet types;
    // One attribute name, or "*" for whatever aria-* attribute the element carries.
    const char* attribute;
};
// An input of type radio with aria-checked="true" hits the first row, because the control's own
// state already tells whether it is chosen. With type="hidden", even a global attribute such as
// aria-label hits the second.
constexpr NativeConflict NativeConflicts[] = {
    {GUMBO_TAG_INPUT, "checkbox radio", "aria-checked"},
    {GUMBO_TAG_INPUT, "hidden", "*"},    // a hidden input takes no aria-* at all
};

// The first token of a role attribute that is a role, lower case (empty: none is).
std::string firstRole(std::string_view value)
{
    // Each token is visited, and the test for an empty result keeps the first match: "foo Button
    // link" gives "button". Unknown words are passed over, so the caller cannot tell from the
    // result that there were some; checkRole counts them itself.
    std::string role;
    eachHtmlToken(value, [&](std::string_view t) {
        if (role.empty() && anAriaRole(lowerAsciiCopy(t)))
            role = lowerAsciiCopy(t);
    });
    return role;
}

// The type an input behaves as. It does not test that the element is an input and would answer
// "text" for any other, so callers settle that first, through the row's element or the tag.
std::string_view inputTypeOf(const GumboElement& e)
{
    const char* type = ruleAttribute(e, "type");
    if (!type)
        return "text";
    // The name as it stands in the list, which outlives the call.
    const std::string_view* known = names::find<std::string_view>(names::InputTypes, lowerAsciiCopy(trim(type)));
    // Unknown types fall back to text, as HTML has it: type="DATE" gives "date", type="foo" gives
    // "text".
    return known ? *known : "text";
}

// Tests the condition alone: the caller has already matched the row's element to the node. The
// types matter for InputType and ListedInput and are ignored otherwise. Several conditions look at
// ancestors, so the node must still be linked into its tree.
bool applies(When when, const names::InputTypeSet& types, const GumboNode& node)
{
    const GumboElement& e = node.v.element;
    switch (when) {
    case When::Always:
        return true;
    case When::WithHref:
        // Presence is what counts, so href="" makes a link too.
        return ruleAttribute(e, "href") != nullptr;
    case When::EmptyAlt:
    case When::NonEmptyAlt: {
        const char* alt = ruleAttribute(e, "alt");
        // An image with no alt attribute meets neither condition. With alt="" the comparison is
        // true == true for EmptyAlt; with alt="cat" it is false == false for NonEmptyAlt.
        return alt && (*alt == '\0') == (when == When::EmptyAlt);
    }
    case When::InList: {
        // Just the direct parent is asked, and any role attribute on it ends the list. That is
        // what lets an li be a tab in <ul role="tablist">: the listitem row of AllowedRoleRows no
        // longer applies, and with no other row for li the role is accepted.
        const GumboNode* p = node.parent;
        return p && p->type == GUMBO_NODE_ELEMENT &&
               (p->v.element.tag == GUMBO_TAG_UL || p->v.element.tag == GUMBO_TAG_OL || p->v.element.tag == GUMBO_TAG_MENU) &&
               !ruleAttribute(p->v.element, "role");
    }
    // The nearest table decides for both conditions, and tables further out are not asked. The
    // climb ends at the first parent that is no plain element, such as the document or a template,
    // so rows inside a template do not belong to a table around it.
    case When::InTable:
    case When::InGrid:
        // A table's parts are its rows and cells unless the table is given another role.
        for (const GumboNode* p = node.parent; p && p->type == GUMBO_NODE_ELEMENT; p = p->parent)
            if (p->v.element.tag == GUMBO_TAG_TABLE) {
                const char* role = ruleAttribute(p->v.element, "role");
                // A table without a role attribute stands as "table", which makes InTable true and
                // InGrid false. With role="grid" or "treegrid" both are true, and with
                // role="presentation" neither is, which turns its cells generic.
                const std::string tableRole = role ? firstRole(role) : std::string("table");
                return when == When::InTable ? !role || TableRoles.has(tableRole)
                                             : tableRole != "table" && TableRoles.has(tableRole);
            }
        return false;
    case When::InputType:
        return types.has(inputTypeOf(e));
    case When::ListedInput:
        // Asks only that a list attribute is there, not that it leads to a datalist.
        return types.has(inputTypeOf(e)) && ruleAttribute(e, "list");
    case When::SingleSelect:
    case When::MultiSelect: {
        const char* size = ruleAttribute(e, "size");
        // A select showing more than one row is a list box even if a single choice is allowed:
        // size="4" counts as multi, size="1" does not. Text that is no number reads as 0 in atoi
        // and so leaves the select a combo box.
        const bool multi = ruleAttribute(e, "multiple") || (size && std::atoi(size) > 1);
        return multi == (when == When::MultiSelect);
    }
    case When::Landmark:
        // Any ancestor counts, not just the parent: a header in a div in an article is no banner,
        // while one in a div in the body is. The ancestors' own role attributes play no part.
        for (const GumboNode* p = node.parent; p && p->type == GUMBO_NODE_ELEMENT; p = p->parent)
            if (SectioningOrMain.has(gumbo_normalized_tagname(p->v.element.tag)))
                return false;
        return true;
    case When::Named:
        // The attributes need only be present; their text is not looked at.
        return ruleAttribute(e, "aria-label") || ruleAttribute(e, "aria-labelledby");
    }
    return false;
}

bool rowApplies(const AllowedRoles& r, const GumboNode& node)
{
    return applies(r.when, r.types, node);
}

// An element's name, lower case: gumbo knows no tag for some (dialog, search, most of SVG's ...).
std::string htmlElementName(const GumboElement& e)
{
    // Where gumbo has a tag for the element, its normalized name is already lower case.
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(e.tag);
    // The original tag is the source text from "<" to ">", attributes and all. Dropping the first
    // character and cutting at the first space, slash or ">" turns <Dialog open> into "dialog".
    // substr(1) throws on an empty text, so this relies on an unknown element having been written
    // in the source; the elements gumbo supplies by itself, such as tbody, have known tags.
    const std::string_view tag = std::string_view(e.original_tag.data, e.original_tag.length).substr(1);
    return lowerAsciiCopy(tag.substr(0, tag.find_first_of(" \t\n\f\r/>")));
}

// Gives a string of the static table, which stays valid for good, or null when the element has no
// role of its own. The element's role attribute is not consulted, which is what lets
// checkRedundantRole compare the two.
const char* implicitRoleOf(const GumboNode& node)
{
    const GumboElement& e = node.v.element;
    if (e.tag_namespace != GUMBO_NAMESPACE_HTML)
        return nullptr;  // SVG's and MathML's own (an svg a is no HTML link)
    // Rows are matched by name rather than by gumbo's tag, since dialog and search have rows here
    // and may have no tag there.
    const std::string name = htmlElementName(e);
    for (const ImplicitRoleRow& r : ImplicitRoleRows)
        if (name == r.element && applies(r.when, r.types, node))
            return r.role;
    return nullptr;
}

// Gives an empty string for a good value and otherwise a full sentence, which checkAriaAttribute
// passes on as the detail of its report. The value comes as written, with case and outer spaces
// kept.
std::string ariaValueFault(const AriaAttribute& a, std::string_view v)
{
    // Shared by the three integer types. The minimum is the least value taken, and sign tells
    // whether a leading minus may stand; where it may not, the minus is reported as a character
    // that is no digit.
    auto integer = [&](long long minimum, bool sign) -> std::string {
        size_t i = sign && !v.empty() && v[0] == '-' ? 1 : 0;
        // Nothing is left after the optional sign: "" is called empty, while "-" for a signed type
        // is a value that ended too soon.
        if (i == v.size())
            return v.empty() ? "Expected a digit but the value was empty." : "Expected a digit but the value ended.";
        for (size_t k = i; k < v.size(); ++k)
            if (v[k] < '0' || v[k] > '9')
                return std::string("Expected a digit but saw \"") + v[k] + "\" instead.";
        // Up to 18 digits fit a long long, whose largest value has 19. Longer runs are not
        // converted, as atoll has no defined result on overflow; they are given the minimum and so
        // pass, having been found to be all digits above.
        const long long n = v.size() - i > 18 ? minimum : std::atoll(std::string(v).c_str());
        // For Positive no sign gets this far, so a number below the minimum of 1 is zero, be it
        // written "0" or "000".
        if (n < minimum)
            return minimum == 1 ? "Zero is not a positive integer." : "The value must not be negative.";
        return std::string();
    };
    switch (a.type) {
    case AriaType::TrueFalse:
        return v == "true" || v == "false" ? std::string() : std::string("The value must be \"true\" or \"false\".");
    case AriaType::TrueFalseUndefined:
        return inWordList("true false undefined", v) ? std::string() : "The value must be one of: true false undefined.";
    case AriaType::Tristate:
        return inWordList("true false mixed undefined", v) ? std::string()
                                                           : "The value must be one of: true false mixed undefined.";
    case AriaType::Token:
        return inWordList(a.values, v) ? std::string() : "The value must be one of: " + std::string(a.values) + ".";
    case AriaType::Tokens: {
        // Holds the first bad word only: "copy foo bar" is reported for "foo", and "bar" goes
        // unmentioned until that is mended.
        std::string fault;
        eachHtmlToken(v, [&](std::string_view t) {
            if (fault.empty() && !inWordList(a.values, t))
                fault = "The string \"" + std::string(t) + "\" is not one of: " + a.values + ".";
        });
        return fault;
    }
    case AriaType::IdRef:
    case AriaType::IdRefs:
        return trim(v).empty() ? std::string("An ID reference must contain at least one non-whitespace character.")
                               : std::string();
    case AriaType::Integer:
        // A bound lower than any number of 18 digits, so a signed integer is judged by its form
        // alone.
        return integer(-(1LL << 62), true);
    case AriaType::Positive:
        return integer(1, false);
    case AriaType::NonNegative:
        return integer(0, false);
    case AriaType::Number:
        return validFloatingPoint(v) ? std::string() : std::string("Expected a number.");
    case AriaType::String:
        return std::string();
    }
    return std::string();
}

}  // namespace

// For callers that have no name at hand: it is worked out here, then the same checks run as for
// HTML elements. Such elements have no role of their own in implicitRoleOf, so without a given
// role their aria-* attributes are checked for name and value but not against a role.
void ConformanceRules::foreignElement(const GumboNode& node, size_t at)
{
    aria(node, htmlElementName(node.v.element), at);
}

// Runs the checks in a fixed order: the role first, since all the others depend on it, then each
// aria-* attribute in source order, then what only a given role brings with it. The reports come
// out in that order too.
void ConformanceRules::aria(const GumboNode& node, const std::string& name, size_t at)
{
    const GumboElement& e = node.v.element;
    const char* roleValue = nullptr;
    bool ariaAttributes = false;
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        // The first role attribute met is kept.
        if (std::strcmp(a->name, "role") == 0)
            roleValue = roleValue ? roleValue : a->value;
        ariaAttributes = ariaAttributes || std::strncmp(a->name, "aria-", 5) == 0;
    }
    if (!roleValue && !ariaAttributes)
        return;  // most elements: nothing to look up
    // Empty both when there is no role attribute and when none of its words is a role. In the
    // second case the element goes on with its own role, as it would in a browser.
    const std::string role = roleValue ? checkRole(node, name, roleValue, at) : std::string();
    const char* effective = !role.empty() ? nullptr : implicitRoleOf(node);
    // Left in place, presentation would be found in UnnamedRoles, and an aria-label on the image
    // would be reported as forbidden.
    if (effective && std::string_view(effective) == "presentation")
        effective = nullptr;  // an image of alt="" given aria-* attributes is no longer presentational
    // A view of either the local string or a static table entry; both outlive the loop that uses
    // it. Empty means that no role is known, and the checks that depend on one are skipped.
    const std::string_view effectiveRole = !role.empty() ? std::string_view(role) : effective ? effective : "";
    // A second pass is needed because the role may be written after the aria-* attributes it
    // governs.
    for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* attr = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        if (std::string_view(attr->name).starts_with("aria-"))
            checkAriaAttribute(node, name, *attr, role, effectiveRole, at);
    }
    // What follows is about a role the author gave. The element's own role can be neither
    // redundant nor short of a state.
    if (role.empty())
        return;
    checkRedundantRole(node, name, role, at);
    checkRequiredStates(node, name, role, at);
    checkRequiredContext(node, role, at);
}

// The role attribute: known roles, the first of them one the element may take. Its first role.
std::string ConformanceRules::checkRole(const GumboNode& node, const std::string& name, const char* roleValue, size_t at)
{
    // The three flags keep apart what firstRole cannot: a word that is no role, an attribute with
    // no words, and a list with at least one role in it.
    bool known = true;
    bool any = false;
    bool someKnown = false;  // assistive technology takes the first role it knows
    eachHtmlToken(roleValue, [&](std::string_view t) {
        any = true;
        const bool role = anAriaRole(lowerAsciiCopy(t));
        known = known && role;
        someKnown = someKnown || role;
    });
    std::string role = firstRole(roleValue);
    bool allowed = any && known && !role.empty();
    // A single unknown word settles the matter, and the table is not read. Otherwise the first
    // applying row has the last word, and with no such row the role stays allowed.
    if (allowed)
        for (const AllowedRoles& r : AllowedRoleRows)
            if (name == r.element && rowApplies(r, node)) {
                allowed = r.roles.any() || r.roles.has(role);
                break;
            }
    // On a div, role="foo" is reported as unknown. For role="foo button" a usable role is there,
    // so the report is that the value is not allowed.
    if (!allowed)
        add(at, someKnown ? HtmlRule::RoleNotAllowed : HtmlRule::RoleUnknown, {name, "role", roleValue, role});
    // Given back even when it was refused, so that the remaining checks judge the element by the
    // role it was given.
    return role;
}

// One aria-* attribute: a state or property, its value's type, whether the element's role (given
// or its own) takes it.
void ConformanceRules::checkAriaAttribute(const GumboNode& node, const std::string& name, const GumboAttribute& attr,
                                          const std::string& role, std::string_view effectiveRole, size_t at)
{
    const GumboElement& e = node.v.element;
    const std::string_view attrName = attr.name;
    // Finds the first row not below the name, which need not be the name itself: "aria-foo" lands
    // on aria-grabbed. Hence the comparison that follows.
    const auto* a = std::lower_bound(std::begin(AriaAttributes), std::end(AriaAttributes), attrName,
                                     [](const AriaAttribute& r, std::string_view n) { return r.name < n; });
    if (a == std::end(AriaAttributes) || attrName != a->name) {
        add(at, HtmlRule::AriaAttributeUnknown, {name, attrName, attr.value, role});
        // Without a row there is neither a type nor a set of roles to check against.
        return;
    }
    // A bad value does not end the checks: the same attribute may also be reported below for not
    // fitting the role.
    if (const std::string fault = ariaValueFault(*a, attr.value); !fault.empty())
        add(at, HtmlRule::AriaValue, {name, attrName, attr.value, role}, fault);
    // The three branches below exclude one another, so an attribute gets at most one report about
    // its role. The ban on naming comes first because its attributes are global and would pass the
    // other two.
    const bool unnamed = !effectiveRole.empty() && UnnamedRoles.has(effectiveRole);
    if (unnamed && NamingAttributes.has(attrName))
        add(at, HtmlRule::AriaNamingProhibited, {name, attrName, attr.value, effectiveRole});
    else if (!a->global && e.tag == GUMBO_TAG_SUMMARY && node.parent && node.parent->type == GUMBO_NODE_ELEMENT &&
             node.parent->v.element.tag == GUMBO_TAG_DETAILS)
        // The details element says whether it is open: its summary takes the global states only.
        add(at, HtmlRule::AriaOnSummary, {name, attrName, attr.value, effectiveRole});
    else if (!a->global && !effectiveRole.empty()) {
        // On a div, aria-checked is looked up against generic, which is not in its row, and is
        // reported with the hint to give a role. On an element with no role in effect, such as a
        // header inside a section, this branch is not entered and nothing is said.
        const auto* s = std::find_if(std::begin(SupportedAttributes), std::end(SupportedAttributes),
                                     [&](const SupportedBy& r) { return attrName == r.attribute; });
        if (s != std::end(SupportedAttributes) && !s->roles.has(effectiveRole))
            add(at, HtmlRule::AriaNotTaken, {name, attrName, attr.value, effectiveRole},
                role.empty() ? " (give the element a role that does)." : ".");
    }
    // Asked whatever the branches above found, because it concerns the input's type and not its
    // role.
    checkNativeConflicts(e, name, attrName, at);
}

// An aria-* attribute that says what an input's own type already says.
void ConformanceRules::checkNativeConflicts(const GumboElement& e, const std::string& name, std::string_view attrName,
                                            size_t at)
{
    // The tag is compared before inputTypeOf is called, which would take any other element for a
    // text input. Unknown aria-* names do not get here: checkAriaAttribute has returned by then.
    for (const NativeConflict& c : NativeConflicts)
        if (c.tag == e.tag && (attrName == c.attribute || std::string_view(c.attribute) == "*") &&
            c.types.has(inputTypeOf(e)))
            add(at, HtmlRule::AriaNativeConflict, {name, attrName, inputTypeOf(e), {}});
}

// The element's own role given again (a header or footer is the page's banner or content
// information only outside sections; a section is a region only with a name). Generic and
// presentational roles given again say nothing wrong.
void ConformanceRules::checkRedundantRole(const GumboNode& node, const std::string& name, const std::string& role,
                                          size_t at)
{
    // Looked up afresh, as aria() asks for the element's own role only when none was given. The
    // position counts: role="banner" is redundant on a header of the page but not on one inside an
    // article, where the lookup gives null.
    const char* own = implicitRoleOf(node);
    if (own && role == own && role != "generic" && role != "presentation")
        add(at, QXEMessageIdRedundantRole,
            "The \"" + role + "\" role is unnecessary for element \"" + name + "\".");
}

// The states a role requires, unless the element's own semantics give them.
void ConformanceRules::checkRequiredStates(const GumboNode& node, const std::string& name, const std::string& role,
                                           size_t at)
{
    const GumboElement& e = node.v.element;
    // The role has been found in names::AriaRoles by firstRole, and aria() returns before this
    // call if it is empty. The number is taken once and serves for each row.
    const int roleNumber = names::numberOf(names::AriaRoles, role);
    for (const RequiredState& r : RequiredStates) {
        if (!r.roles.has(roleNumber))
            continue;
        // For an input the type must fit too: role="checkbox" on a text input still needs
        // aria-checked. Other elements named in the row are taken without regard to the types.
        const bool native = r.nativeElements.has(name) &&
                            (!r.nativeTypes.given() || e.tag != GUMBO_TAG_INPUT || r.nativeTypes.has(inputTypeOf(e)));
        // Only a missing attribute is reported. One with a bad value has already been reported by
        // checkAriaAttribute.
        if (!native && !ruleAttribute(e, r.attribute))
            add(at, HtmlRule::AriaRequiredState, {name, r.attribute, {}, role});
    }
}

// A role that lives inside another: the nearest ancestor with a role of its own (generic and
// presentational ones skipped) must be one of its context.
void ConformanceRules::checkRequiredContext(const GumboNode& node, const std::string& role, size_t at)
{
    const int roleNumber = names::numberOf(names::AriaRoles, role);
    for (const RequiredContext& r : RequiredContexts) {
        if (!r.roles.has(roleNumber))
            continue;
        // Stays false when the climb reaches the top without meeting a role that counts, so a lone
        // listitem in the body is reported like one in the wrong parent.
        bool found = false;
        for (const GumboNode* p = node.parent; p && p->type != GUMBO_NODE_DOCUMENT; p = p->parent) {
            if (p->type == GUMBO_NODE_TEMPLATE)
                return;  // a template's contents go elsewhere
            const GumboElement& pe = p->v.element;
            const char* pr = ruleAttribute(pe, "role");
            // Each ancestor is judged by its given role if that holds a known one, and else by its
            // own. A ul thus serves as a list for role="listitem" without any role attribute.
            std::string ancestorRole = pr ? firstRole(pr) : std::string();
            if (ancestorRole.empty())
                if (const char* implicit = implicitRoleOf(*p))
                    ancestorRole = implicit;
            // Ancestors with no role at all, such as body, are passed over just like the generic
            // ones.
            if (ancestorRole.empty() || SkippedForContext.has(ancestorRole))
                continue;
            // The first ancestor that counts decides, right or wrong. A div of role listitem
            // inside an li of a ul meets the li's listitem role first and is reported, though a
            // list lies further up.
            found = r.context.has(ancestorRole);
            break;
        }
        if (!found) {
            // Turns the set into a quoted list for the message: for a row it reads "table",
            // "grid", "rowgroup", "treegrid".
            std::string context;
            eachHtmlToken(r.context.text(), [&](std::string_view w) {
                context += (context.empty() ? "\"" : ", \"") + std::string(w) + "\"";
            });
            add(at, HtmlRule::AriaRequiredContext, {gumbo_normalized_tagname(node.v.element.tag), "role", {}, role}, context);
        }
        // Each role stands in one row of RequiredContexts, so no later row could apply.
        break;
    }
}

// Opens implicitRoleOf, which is private to this file, to the rest of the program. Null means the
// element has no role of its own, so callers must test for it.
const char* implicitAriaRole(const GumboNode& node)
{
    return implicitRoleOf(node);
}

// A view of the static table, valid as long as the program runs. A reader that wants the same
// answers as checkRole must keep the order and stop at the first row that applies.
std::span<const AllowedRoles> allowedRoleRows()
{
    return AllowedRoleRows;
}

// The same kind of view, under the same rule: the first applying row of an element gives its role,
// and those after it are fallbacks.
std::span<const ImplicitRoleRow> implicitRoleRows()
{
    return ImplicitRoleRows;
}

}  // namespace qxe
