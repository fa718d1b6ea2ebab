// The page's style rules as far as contrast needs them: the declarations of colours, the background
// and the font's size and weight, from its style sheets (read with the CSS room's tokenizer) and
// style attributes; the selectors it keeps are those the tree alone decides.
#pragma once

#include <gumbo.h>

#include <string>
#include <string_view>
#include <vector>

namespace qxe {

struct StyleDeclaration {
    std::string property;  // lower case
    std::string value;
    bool important = false;
    size_t offset = 0;  // of its name, in the sheet or block read
};

struct StyleRule {
    std::string selector;  // one complex selector (a list is split into rules)
    std::vector<StyleDeclaration> declarations;
    bool conditional = false;  // inside @media, @supports or @container
};

// What contrast reads.
constexpr std::string_view ContrastProperties =
    "color background-color background background-image font-size font-weight display visibility";

// The declarations of a block ("color: red; background: #fff !important") of the `properties` (a
// list of lower-case names).
std::vector<StyleDeclaration> readDeclarations(std::string_view block, std::string_view properties = ContrastProperties);

// The rules of a style sheet that declare something contrast reads, in order, and the addresses of
// the sheets its @import rules bring in (for a screen), in order. Media no screen is (print,
// speech, not screen) and at-rules without style rules (@font-face, @keyframes ...) are left out.
struct StyleSheet {
    std::vector<StyleRule> rules;
    std::vector<std::string> imports;
};
// Whether a media query list ("print", "not print", "screen and (min-width: 40em)") may hold for a
// screen; an empty list holds for all.
bool mediaMayBeScreen(std::string_view media);

// `mediaKept` decides which @media blocks are read (by their query list).
StyleSheet readStyleSheet(std::string_view sheet, std::string_view properties = ContrastProperties,
                          bool (*mediaKept)(std::string_view media) = mediaMayBeScreen);

// A selector the tree decides: compounds of a type, #id, .class, [attribute] and [attribute=value]
// joined by descendant and child combinators. `state` is set for one that differs only by a user's
// action (:hover, :focus, :active, :visited ...), which the page's resting state never matches.
struct Selector {
    struct Compound {
        std::string type;  // lower case; empty for any
        GumboTag tag = GUMBO_TAG_UNKNOWN;  // gumbo's for type: elements are matched by it, not by name
        std::vector<std::string> ids, classes;
        std::vector<std::pair<std::string, std::string>> attributes;  // name, value ("\x01" for any)
        bool root = false;
        bool child = false;  // joined to the compound before by ">"
    };
    std::vector<Compound> compounds;
    unsigned specificity = 0;  // ids x 65536 + classes x 256 + types
    bool decided = false;
    bool state = false;
};

Selector parseSelector(std::string_view text);

// The part of a selector's subject the tree decides (its type, ids and classes, without pseudo-classes,
// attributes and what the combinators join): an element it does not match is not the selector's
// subject. Not decided (decided false) for a subject that is a pseudo-element (generated text).
Selector looseSubject(std::string_view text);
bool selectorMatches(const Selector& s, const GumboNode& element);

}  // namespace qxe
