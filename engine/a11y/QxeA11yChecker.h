// The walk of the accessibility checks: one pass over the built tree, each element given to the
// rules that concern it, and what needs the whole page decided at the end.
#pragma once

#include "QxeA11yName.h"
#include "QxeA11yRules.h"

#include <gumbo.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qxe {

// The markup check's findings among the first `markupCount` of `out` that are accessibility faults
// too (invalid ARIA, autocomplete), added again as accessibility findings.
void ariaFromMarkup(size_t markupCount, std::vector<ConformanceFinding>& out);

class A11yChecker {
public:
    A11yChecker(std::string_view text, std::vector<ConformanceFinding>& out) : text(text), out(out) {}
    void run(const GumboNode& document);

private:
    void add(A11yRule rule, const GumboNode& at, std::string_view detail = {})
    {
        out.push_back(a11yFinding(rule, tagOffset(at), detail));
    }
    size_t tagOffset(const GumboNode& n) const;
    void element(const GumboNode& n);
    void foreign(const GumboNode& n);
    void language(const GumboNode& n, GumboTag tag);
    void images(const GumboNode& n, GumboTag tag);
    void forms(const GumboNode& n, GumboTag tag);
    void names(const GumboNode& n, GumboTag tag, const std::string& role);
    void labelInName(const GumboNode& n);
    void layoutTable(const GumboNode& n, const std::string& role);
    void meta(const GumboNode& n);
    void focus(const GumboNode& n);
    void structure(const GumboNode& n, GumboTag tag, const std::string& role);
    void aria(const GumboNode& n, GumboTag tag, const std::string& role);
    void list(const GumboNode& n);
    void descriptionList(const GumboNode& n);
    void headersOf(const GumboNode& cell);
    void spacing(const GumboNode& n);
    void table(const GumboNode& n);
    void media(const GumboNode& n, GumboTag tag);
    void scripts(const GumboNode& n, GumboTag tag);
    void focusStyles(const GumboNode& n);
    void references(const GumboNode& n);
    void finish(const GumboNode& document);
    bool empty(const GumboNode& n) const { return accessibleName(n, page).text.empty(); }

    std::string_view text;
    std::vector<ConformanceFinding>& out;
    A11yPage page;
    int ariaHidden = 0;  // open elements with aria-hidden="true"
    int hidden = 0;      // open elements hidden from everyone
    bool titled = false;
    bool duplicates = false;  // some id is given to more than one element
    const GumboNode* head = nullptr;
    const GumboNode* title = nullptr;  // the first
    const GumboNode* body = nullptr;
    std::vector<const GumboNode*> mains;
    int landmarks = 0;
    long lastHeading = 0;  // the level of the heading before, 0 before the first  // banner, navigation, contentinfo, complementary and search landmarks
    std::unordered_set<std::string_view> referenced;                  // ids labels and ARIA attributes name
    std::unordered_map<std::string_view, const GumboNode*> repeated;  // an id's second element
};

}  // namespace qxe
