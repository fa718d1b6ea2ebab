// The page as browsers build it: parsed with the HTML standard's parsing algorithm (gumbo), its
// parse errors, and checks of the tree that is built against the standard's content models,
// required attributes and attribute value syntax.
#pragma once

#include "QxeCssPageStyles.h"
#include "QxeJsPageScripts.h"
#include "QxeJsonPageBlocks.h"
#include "QxePageFacts.h"
#include "QxeText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct GumboInternalNode;

namespace qxe {

// One finding: where (a byte offset of the text parsed), the engine's message id, the text; an
// accessibility finding also has its type, flags and category (0 and null: an error of no group).
// `rule` is the finding's stable rule id (null: the one its message id stands for); the fields
// say what it is about, so that a later check reads them, never the text.
struct ConformanceFinding {
    size_t offset;
    int32_t id;
    std::string text;
    int32_t type = 0;
    uint32_t flags = 0;
    const char* category = nullptr;
    const char* rule = nullptr;   // the rule's id
    const char* group = nullptr;  // a message group's finding: its group's switch name
    std::string element{}, attribute{}, value{}, role{};
};

// A finding's text, or what stands for it while templates are reworded (rewordTemplatesForTests):
// its rule id, or its message id where the finding names no rule.
inline std::string findingText(std::string text, const char* rule, int32_t id)
{
    if (!templatesReworded())
        return text;
    return rule ? std::string(rule) : "message " + std::to_string(id);
}

// "Bad value "v" for attribute "a" on element "e": why" (or "." without a why): the one wording of a
// value that is not of its attribute's syntax, the value on one line.
std::string badValueText(std::string_view value, std::string_view attribute, std::string_view element,
                         std::string_view why);

// What a finding is about: its element, attribute, value and role.
struct FindingAbout {
    std::string_view element, attribute, value, role;
};

inline ConformanceFinding ruleFinding(size_t at, int32_t id, const char* rule, std::string text, const FindingAbout& about)
{
    ConformanceFinding f{at, id, findingText(std::move(text), rule, id)};
    f.rule = rule;
    f.element = about.element;
    f.attribute = about.attribute;
    f.value = about.value;
    f.role = about.role;
    return f;
}

struct Conformance {
    std::vector<ConformanceFinding> findings;  // in no particular order
    // Byte offset of the start tag at which the built tree first nests deeper than the limit
    // (npos: it never does); no findings are made for such a tree.
    size_t tooDeepAt = std::string_view::npos;
    // The SVG and MathML elements of the page: where their start tags are, and their names in lower
    // case, in the order of the page.
    std::vector<std::pair<size_t, std::string>> foreignTags;
    std::vector<PageStyle> styles;  // in the order of the page
    std::vector<PageJsonBlock> jsonBlocks;  // in the order of the page
    std::vector<PageScript> scripts;  // in the order of the page
    PageFacts facts;  // what the page says of itself (none where the tree nests too deep)
    // false: the markup nests so deep, even as browsers close what they close, that it was not
    // parsed (the caller's own guard refuses it).
    bool parsed = true;
    // A start tag names an attribute twice: which values are dropped is said from libtidy's reading.
    bool repeatedAttributes = false;
};

// What the rooms above the markup's check on the built tree before it is freed (the accessibility
// checks, the message groups): called with the page's text after the markup's own findings.
using BuiltTreeCheck = std::function<void(const GumboInternalNode& document, std::string_view utf8, Conformance& c)>;

// Parses `utf8` and checks the tree, then hands it to `above`; not `judged`, it only gathers the
// page's facts. Linear in the length of the text; uses no recursion.
Conformance checkConformance(std::string_view utf8, int32_t depthLimit, const BuiltTreeCheck& above = {},
                             bool judged = true);

}  // namespace qxe
