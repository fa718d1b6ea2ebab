// What the groups' rules share: a rule's row (its id, message id, severity and the template that
// says how to mend the fault, beside the function that checks it), a group's table, and the page as
// the checks read it, gathered in one walk of the built tree.
#pragma once

#include "QxeConformance.h"
#include "QxeGroups.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct GroupPage;
struct GroupRule;
using GroupCheck = void (*)(GroupPage& page, const GroupRule& row);

struct GroupRule {
    const char* rule;  // the stable rule id ("seo.title"); rows may share one
    int32_t id;        // the message id, fixed for the row
    int32_t type;      // QXETypeError, QXETypeWarning ...
    const char* text;  // the message; "%s" stands for the detail the check gives
    GroupCheck check;
};

struct GroupTable {
    const char* group;     // the switch's name: "seo", "mobile", "security"
    const char* category;  // as the Options name the group
    std::span<const GroupRule> rows;
};

const GroupTable& seoRules();
const GroupTable& mobileRules();
const GroupTable& securityRules();

struct GroupPage {
    std::string_view text;
    const std::vector<PageStyle>& styles;
    std::vector<ConformanceFinding>& out;
    size_t earlier = 0;                       // out's findings made before the groups
    std::vector<uint32_t> earlierByPlace;     // their indexes in the order of their offsets
    std::vector<const GumboNode*> elements;   // the HTML elements, in the page's order
    const GumboNode* html = nullptr;
    const GumboNode* head = nullptr;
    const GumboNode* body = nullptr;
    bool https = false;                       // served over https or says it is
    std::string origin;                       // scheme://host[:port] of the page's address; empty when it has none
    const GroupTable* table = nullptr;
    const GroupSwitches* on = nullptr;

    void add(const GroupRule& row, size_t at, std::string_view detail = {});
    size_t at(const GumboNode& n) const;
    // Whether the markup or accessibility checks already said something at `at` (an id of `ids`;
    // none given: any accessibility finding).
    bool reported(size_t at, std::initializer_list<int32_t> ids = {}) const;
    // The earlier finding of message id `id` at `at`, null when there is none.
    ConformanceFinding* earlierFinding(size_t at, int32_t id);
    // The elements named `tag` in the page's order.
    template <typename F>
    void each(GumboTag tag, F&& f) const
    {
        for (const GumboNode* n : elements)
            if (n->v.element.tag == tag)
                f(*n);
    }
};

// The element's text (its descendants' text nodes), spaces collapsed.
std::string textOf(const GumboNode& n);
// A URL's scheme in lower case ("" for a relative URL).
std::string schemeOf(std::string_view url);
// An absolute or scheme-relative URL's scheme://host[:port] ("" for a relative URL).
std::string originOf(std::string_view url, std::string_view pageScheme = "https");

}  // namespace qxe
