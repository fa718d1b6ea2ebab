// ARIA as assistive technology meets it: roles, states and properties the markup check finds
// invalid (said again in the accessibility group under 4.1.2 or 1.3.1, at the same place), roles
// that must own elements of certain roles, and controls that hold other focusable controls.
#include "QxeA11y.h"
#include "QxeA11yChecker.h"
#include "QxeA11yDom.h"
#include "QxeA11yName.h"
#include "QxeConformanceRules.h"
#include "QxeNameLists.h"

#include "qxeapi.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace qxe {

namespace {

// What a markup finding names, as the detail of the accessibility one: attribute="value" on
// <element>, and the role the element has.
std::string markupDetail(const ConformanceFinding& m)
{
    std::string detail = m.attribute;
    if (!m.value.empty() || m.attribute == "role")
        detail += "=\"" + m.value + "\"";
    if (!m.element.empty())
        detail += (detail.empty() ? "<" : " on <") + m.element + ">";
    if (!m.role.empty() && m.attribute != "role")
        detail += ", role \"" + m.role + "\"";
    return detail;
}

// Roles whose elements present their contents as one thing (ARIA's "children presentational"):
// a focusable element inside is lost to assistive technology.
constexpr std::string_view WholeRoles =
    "button checkbox img meter menuitemcheckbox menuitemradio option progressbar radio scrollbar separator slider "
    "switch tab";

// Roles made of elements of other roles, and those roles (generic elements between them do not count).
struct OwnedRoles {
    std::string_view roles;
    std::string_view owned;
};
constexpr OwnedRoles RequiredOwned[] = {
    {"list", "listitem"},
    {"tablist", "tab"},
    {"menu menubar", "menuitem menuitemcheckbox menuitemradio group separator"},
    {"listbox", "option group"},
    {"tree", "treeitem group"},
    {"grid table treegrid", "row rowgroup caption"},
    {"rowgroup", "row"},
    {"row", "cell columnheader gridcell rowheader"},
    {"radiogroup", "radio"},
    {"feed", "article"},
};

// The role an owned element has of itself: ARIA in HTML's (the markup check's table), generic
// ones none (their children are looked at instead). An li stays an item to what owns it whatever
// role its list was given: the owner is judged by the items its markup shows.
std::string ownRole(const GumboNode& n)
{
    if (isHtmlElement(n, GUMBO_TAG_LI))
        return "listitem";
    return implicitRole(n);
}

// Whether each element `owner` owns, and its text, has one of the roles of `owned`, and some
// does. Elements hidden from assistive technology own nothing.
void ownedRoles(const GumboNode& owner, std::string_view owned, bool& other, bool& some, bool textOwned = true)
{
    const GumboVector& children = owner.v.element.children;
    for (unsigned i = 0; i < children.length && !other; ++i) {
        const auto& c = *static_cast<const GumboNode*>(children.data[i]);
        if (textOwned && c.type == GUMBO_NODE_TEXT && !trim(c.v.text.text).empty()) {
            other = true;  // text the role's elements do not hold ("<span>Tab</span>" in a tablist)
            continue;
        }
        if (!isElement(c) || hiddenElement(c))
            continue;
        std::string role = explicitRole(c);
        if (role.empty())
            role = ownRole(c);
        if (role.empty() || role == "none" || role == "presentation" || role == "generic") {
            // a label's text names the control it holds
            ownedRoles(c, owned, other, some, textOwned && !isHtmlElement(c, GUMBO_TAG_LABEL));
            continue;
        }
        if (inWordList(owned, role))
            some = true;
        else
            other = true;
    }
}

bool holdsFocusable(const GumboNode& n)
{
    const GumboVector& children = n.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto& c = *static_cast<const GumboNode*>(children.data[i]);
        if (isElement(c) && !hiddenElement(c) && (inFocusOrder(c) || holdsFocusable(c)))
            return true;
    }
    return false;
}

}  // namespace

void ariaFromMarkup(size_t markupCount, std::vector<ConformanceFinding>& out)
{
    std::vector<ConformanceFinding> said;
    for (size_t i = 0; i < markupCount; ++i) {
        const ConformanceFinding& m = out[i];
        if (!m.rule || (m.flags & QXEMessageAccessibility))
            continue;
        for (const SameFault& r : sameFaults())
            if (r.said == SameFault::FromMarkup && r.markupRule == m.rule &&
                (r.attribute.empty() || r.attribute == m.attribute)) {
                said.push_back(a11yFinding(r.a11y, m.offset, markupDetail(m)));
                break;
            }
    }
    out.insert(out.end(), std::make_move_iterator(said.begin()), std::make_move_iterator(said.end()));
}

// Roles that are made of others (a list of list items, a tab list of tabs) and controls that
// present what they hold as one thing.
void A11yChecker::aria(const GumboNode& n, GumboTag tag, const std::string& role)
{
    if ((tag == GUMBO_TAG_BUTTON && role.empty()) || (!role.empty() && inWordList(WholeRoles, role))) {
        if (holdsFocusable(n))
            add(A11yRule::NestedInteractive, n, role.empty() ? "button" : "element with role=\"" + role + "\"");
    }
    if (role.empty() || hasAttr(n, "aria-owns") || attrIs(n, "aria-busy", "true"))
        return;  // native lists and tables are judged as such; owned elements elsewhere are not followed
    for (const OwnedRoles& r : RequiredOwned) {
        if (!inWordList(r.roles, role))
            continue;
        bool other = false, some = false;
        ownedRoles(n, r.owned, other, some);
        if (other)
            add(A11yRule::AriaRequiredChildren, n, role);
        return;
    }
}

}  // namespace qxe
