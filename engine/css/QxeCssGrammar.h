// Values matched against the value-definition syntax of CSS Values and Units: the grammars of
// QxeCssTables.h compiled once (on first use, under a lock; then read only, by any thread) into
// nodes, and a matcher that tries the grammar's ways in turn (|, ||, &&, juxtaposition, [ ],
// ?, *, +, #, {m,n}, ranges, <type>, <'property'>, functions).
//
// A value is a list of tokens whose block openers know their closer (`Token::match`); whitespace
// tokens may stand anywhere. The matcher's work is bounded (steps and depth): a value beyond the
// bound is not judged. A value with var(), env(), attr() or a custom function cannot be judged
// before it is used and is accepted (var()'s own form is checked beside it, in
// QxeCssDeclarations.cpp); calc() and the other math functions are checked for their syntax and the
// type they give (QxeCssMath.cpp).
#pragma once

#include "QxeCssTokens.h"

#include <string>
#include <string_view>
#include <vector>

namespace qxe::css {

struct Node;

// Compiled grammars by name: null when there is no such property, descriptor ("@rule/name") or
// type. A grammar given as text is compiled each time (the media features' own).
const Node* propertyGrammar(std::string_view lowerName);
const Node* descriptorGrammar(std::string_view atRule, std::string_view lowerName);
const Node* typeGrammar(std::string_view name);
const Node* compileGrammar(std::string_view syntax);

enum class Verdict : uint8_t { Valid, Invalid, Unjudged };

struct ValueVerdict {
    Verdict verdict = Verdict::Valid;
    size_t at = 0;          // the token where the value stops fitting (Invalid)
    std::string reason;     // a fault inside a math function, said as it stands (Invalid)
};

// Matches tokens [begin, end) against a grammar; source is the sheet the tokens came from.
ValueVerdict matchValue(const Node* grammar, const std::vector<Token>& tokens, size_t begin, size_t end,
                        std::string_view source);

// The grammar's text, for messages (at most about 120 characters).
std::string grammarText(const Node* grammar);

// The first type or property that a grammar names, at any depth, and nothing defines ("<name>",
// "<'name'>"); empty when every name resolves. The matcher would take any token there.
std::string undefinedType(const Node* grammar);

// An OpenType feature or axis tag: four characters from U+20 to U+7E. The grammars take any string
// as <opentype-tag>, so that a wrong one gets a message of its own.
bool isOpenTypeTag(std::string_view text);

// A value that only its use can judge: var(), env(), attr(), if() or a custom function in it.
bool dependsOnUse(const std::vector<Token>& tokens, size_t begin, size_t end);

// ---- math functions (QxeCssMath.cpp) ----

// The kinds of quantity a math expression can give: each base type's power, and whether a
// percentage is still to be resolved against one of them.
struct MathType {
    int8_t length = 0, angle = 0, time = 0, frequency = 0, resolution = 0, flex = 0, percent = 0;
    bool mixed = false;   // a percentage added to the base type: resolved against it
    bool failed = false;
};

enum class BaseType : uint8_t { Number, Length, Angle, Time, Frequency, Resolution, Flex, Percent, Unknown };

bool isMathFunction(std::string_view lowerName);
BaseType unitType(std::string_view unit);
// The type of the math function opening at tokens[at]; on a fault, failed and the reason.
MathType mathFunctionType(const std::vector<Token>& tokens, size_t at, std::string& reason);
// Whether a math type is a value of a base type (Percent: a percentage; with allowPercent a
// length-percentage and the like).
bool mathTypeIs(const MathType& t, BaseType base, bool allowPercent);

}  // namespace qxe::css
