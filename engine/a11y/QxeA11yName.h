// Accessible names, computed as the Accessible Name and Description Computation says for HTML:
// aria-labelledby, aria-label, the host language's own sources (label elements, alt, value,
// legend, caption, an SVG's <title>), the contents for roles named from them, title, placeholder.
#pragma once

#include <gumbo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qxe {

// What name computation needs of the whole page: its ids and its labels' for attributes.
struct A11yPage {
    std::unordered_map<std::string_view, const GumboNode*> ids;  // the first element with each id
    std::unordered_map<std::string_view, int> idCounts;
    std::unordered_map<std::string_view, std::vector<const GumboNode*>> labelsFor;  // for value -> labels
    bool labelsWithoutFor = false;  // a label may wrap its control

    // Reads the page's ids and labels (a walk without recursion).
    void collect(const GumboNode& document);
};

enum class NameFrom : uint8_t { None, LabelledBy, AriaLabel, Label, Alt, Value, Caption, Contents, Title, Placeholder, Default };

struct A11yName {
    std::string text;  // white space collapsed, trimmed
    NameFrom from = NameFrom::None;
};

// The accessible name of `element`.
A11yName accessibleName(const GumboNode& element, const A11yPage& page);

// Whether an element of `role` (explicit or implied) is named from its contents.
bool namedFromContents(std::string_view role);

// The role an HTML element has of itself, as ARIA in HTML maps it ("" when generic or none).
std::string implicitRole(const GumboNode& element);

// The explicit role, else the implicit one.
std::string roleOf(const GumboNode& element);

}  // namespace qxe
