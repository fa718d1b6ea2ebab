// The parts of the style sheet checker (QxeCss.h) that its files share: where messages go, and
// the checks of selectors, conditions, at-rule preludes and declarations that the parser
// (QxeCssSheet.cpp) calls with the tokens of one statement.
//
// QxeCssSelectors.cpp: selectors; QxeCssConditions.cpp: media queries, @supports and @container
// conditions; QxeCssAtRules.cpp: the at-rules, their preludes and where each may stand;
// QxeCssDeclarations.cpp: declarations, their values and the rules beside the grammars.
#pragma once

#include "QxeCss.h"
#include "QxeCssTokens.h"

#include <string>
#include <string_view>
#include <vector>

namespace qxe::css {

using Tokens = std::vector<Token>;

struct Report {
    std::vector<CssMessage>* out = nullptr;
    size_t limit = 0;
    std::string_view source;
    const char* category = "Syntax";  // of the messages added
    void error(const Token& at, std::string text) { add(true, at, std::move(text)); }
    void warning(const Token& at, std::string text) { add(false, at, std::move(text)); }
    void add(bool error, const Token& at, std::string text);
    bool full() const { return out->size() >= limit; }
};

// The category of the messages a check adds, for its duration.
class Category {
public:
    Category(Report& r, const char* name) : r_(r), old_(r.category) { r.category = name; }
    ~Category() { r_.category = old_; }
    Category(const Category&) = delete;
    Category& operator=(const Category&) = delete;

private:
    Report& r_;
    const char* old_;
};

constexpr const char* CategorySyntax = "Syntax";
constexpr const char* CategorySelectors = "Selectors";
constexpr const char* CategoryConditions = "Media queries and conditions";
constexpr const char* CategoryAtRules = "At-rules";
constexpr const char* CategoryValues = "Properties and values";
constexpr const char* CategoryVendor = "Vendor extensions and hacks";

// The index of the first token at or after p that is not whitespace (end when none).
size_t skipSpace(const Tokens& t, size_t p, size_t end);
// The index after the component value at p (a block or function: after its closer).
size_t afterValue(const Tokens& t, size_t p);
// The source text of tokens [b, e), for messages (shortened when long).
std::string quoted(const Report& r, const Tokens& t, size_t b, size_t e);

// ---- selectors ----
enum class SelectorPlace : uint8_t { Top, Nested, Relative, Compound };
// Checks a selector list; false when it has an error (said).
bool checkSelectorList(Report& r, const Tokens& t, size_t b, size_t e, SelectorPlace place, int depth = 0);
bool checkAnPlusB(const Report& r, const Tokens& t, size_t b, size_t e);

// ---- conditions ----
void checkMediaQueryList(Report& r, const Tokens& t, size_t b, size_t e, const Token& at);
void checkSupportsCondition(Report& r, const Tokens& t, size_t b, size_t e, const Token& at);
void checkContainerPrelude(Report& r, const Tokens& t, size_t b, size_t e, const Token& at);

// ---- at-rules ----
// What a block holds.
enum class Body : uint8_t {
    Sheet, Rules, Style, Keyframes, Keyframe, Descriptors, Page, Margin, FontFeatureValues, FeatureValues,
    PositionTry, Attribute, Function, Skip
};

struct AtRule;
const AtRule* findAtRule(std::string_view lowerName);
enum class Block : uint8_t { None, Required, Optional };
Block atRuleBlock(const AtRule* a);
bool atRuleNestable(const AtRule* a);
// The body of the rule's block where the rule stands inside a body of kind `in`.
Body atRuleBody(const AtRule* a, Body in);
// Checks the prelude [b, e) of the at-rule at t[at]; block says whether a block follows.
void checkAtRulePrelude(Report& r, const AtRule* a, const Tokens& t, size_t at, size_t e, bool block);
// The at-rules a body may hold directly (beside the nestable group rules of style bodies).
bool atRuleAllowedIn(const AtRule* a, Body in);

// ---- declarations ----
struct DeclarationPlace {
    Body body = Body::Style;
    std::string_view atRule;   // the descriptors' at-rule ("@font-face"), lower case
};
// Checks the declaration whose name is t[name] and value [vb, ve) (without !important).
void checkDeclaration(Report& r, const DeclarationPlace& place, const Tokens& t, size_t name, size_t vb, size_t ve,
                      bool important);
// Descriptors an at-rule's block must have, checked when it closes: the missing ones' message.
std::string missingDescriptors(std::string_view atRule, const std::vector<std::string>& seen);
void checkKeyframeSelectors(Report& r, const Tokens& t, size_t b, size_t e);

// What a @counter-style block says of its system and symbols, for the rule between them (checked
// when the block closes).
struct CounterStyleSymbols {
    std::string system = "symbolic";
    Token systemName, symbolsName, additiveName;
    bool hasSystem = false, hasSymbols = false, hasAdditive = false;
    bool faulty = false;  // a descriptor had an error of its own: not judged again
    size_t symbols = 0, additive = 0;
};
void noteCounterStyleDescriptor(CounterStyleSymbols& c, const Tokens& t, size_t name, size_t vb, size_t ve);
void checkCounterStyleSymbols(Report& r, const CounterStyleSymbols& c, const Token& opener);

}  // namespace qxe::css
