// What the page's declared styles say of its layout, without laying it out: the sizes of pointer
// targets (WCAG 2.5.8), regions that scroll, and links that only their colour tells from the text
// around them (1.4.1).
#pragma once

#include "QxeA11yStyles.h"
#include "QxeConformance.h"

#include <gumbo.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qxe {

// What em and rem are taken as without layout.
constexpr double RootFontPx = 16;

// A size in CSS pixels for a message, to a tenth: "9", "10.5".
std::string pxText(double px);

// The values the page declares for elements: the rules of its <style> sheets whose selectors the
// tree decides and its style attributes, cascaded by importance, origin, specificity and order.
class DeclaredStyles {
public:
    DeclaredStyles(const GumboNode& root, std::string_view properties);
    // The value that wins for `property` ("" when nothing declares it); none when a rule the tree
    // cannot decide (a state, @media, a sibling combinator) may set it.
    std::optional<std::string> value(const GumboNode& n, std::string_view property) const;
    // CSS pixels of a length value (px, or em and rem as 16px); none for any other.
    static std::optional<double> pixels(std::string_view value);

private:
    struct Kept {
        Selector selector;
        std::vector<StyleDeclaration> declarations;
        unsigned order;
    };
    // Rules by their subject's first id, else first class, else type, so that an element is
    // matched against the rules that may be about it only.
    struct Rules {
        std::vector<Kept> all;
        std::unordered_map<std::string, std::vector<size_t>> byId, byClass, byType;
        std::vector<size_t> anyElement;
        void add(Kept kept);
        template <typename F>
        void eachAbout(const GumboNode& n, F&& f) const;
    };
    std::string_view properties;
    std::set<std::string, std::less<>> inRules;  // the properties some rule declares
    Rules rules;
    Rules undecided;  // loose subjects of rules the tree cannot decide
};

// A pointer target whose declared size is under 24 by 24 CSS pixels with no spacing that makes up
// for it, beside other targets; links inside a sentence are exempt.
struct SmallTarget {
    const GumboNode* node;
    std::string detail;  // "link of 16 by 16px"
};
std::vector<SmallTarget> smallTargets(const GumboNode& root);

// The text an element shows (its text, hidden elements left out), white space collapsed.
std::string visibleText(const GumboNode& n);

// Adds the findings of target size, scrollable regions that cannot take the focus and links told by
// colour alone.
void checkLayout(const GumboNode& document, std::string_view text, std::vector<ConformanceFinding>& out);

}  // namespace qxe
