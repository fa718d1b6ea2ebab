// The at-rules of the current CSS modules: where each may stand, whether it takes a block and
// what it holds, and its prelude.
#include "QxeCssCheck.h"

#include "QxeCssGrammar.h"

#include <algorithm>

namespace qxe::css {

// Answers the sheet parser's questions about at-rules from one sorted table: where a rule may
// stand, whether it takes a block, what that block holds and how its prelude is judged. findAtRule
// gives a row or null, and the other lookups dereference that row, so the null case must be
// settled first. checkAtRulePrelude switches on the row's prelude kind and hands the tokens to a
// checker, which writes its findings to the Report. The checkers work on token indexes with an
// exclusive end, and most fall back to the at-keyword's own token as the place of a message when
// the prelude is empty.
enum class Prelude : uint8_t {
    None, Media, Supports, Container, Layer, Scope, CustomProperty, Families, KeyframesName, Page, Import, Namespace,
    CounterStyle, DashedIdent, Function, Anything
};

// Where an at-rule may stand (bits).
enum : uint8_t { InSheet = 1, InRules = 2, InStyle = 4, InPage = 8, InFontFeatureValues = 16, InFunction = 32 };

struct AtRule {
    // Lower case and without the "@", because the lookup compares it exactly.
    std::string_view name;
    Prelude prelude;
    Block block;
    Body body;       // its block's body at the top level
    // A union of the place bits above; atRuleAllowedIn tests one of them for the body the rule is
    // found in.
    uint8_t where;
};

namespace {

// Rules that may also be nested in a style rule, where they take on the body around them (see
// atRuleBody).
constexpr uint8_t Group = InSheet | InRules | InStyle;
// Without InStyle: @font-face may stand in an @media of the sheet, but not in an @media nested in
// a style rule, since that block is then judged as Body::Style.
constexpr uint8_t TopOnly = InSheet | InRules;

// Sorted by name.
const AtRule AtRuleTable[] = {
    {"annotation", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"bottom-center", Prelude::None, Block::Required, Body::Margin, InPage},
    {"bottom-left", Prelude::None, Block::Required, Body::Margin, InPage},
    {"bottom-left-corner", Prelude::None, Block::Required, Body::Margin, InPage},
    {"bottom-right", Prelude::None, Block::Required, Body::Margin, InPage},
    {"bottom-right-corner", Prelude::None, Block::Required, Body::Margin, InPage},
    {"character-variant", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"color-profile", Prelude::Anything, Block::Required, Body::Descriptors, TopOnly},
    {"container", Prelude::Container, Block::Required, Body::Rules, Group | InFunction},
    {"counter-style", Prelude::CounterStyle, Block::Required, Body::Descriptors, TopOnly},
    {"font-face", Prelude::None, Block::Required, Body::Descriptors, TopOnly},
    {"font-feature-values", Prelude::Families, Block::Required, Body::FontFeatureValues, TopOnly},
    {"font-palette-values", Prelude::DashedIdent, Block::Required, Body::Descriptors, TopOnly},
    {"function", Prelude::Function, Block::Required, Body::Function, TopOnly},
    {"historical-forms", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"import", Prelude::Import, Block::None, Body::Skip, InSheet},
    {"keyframes", Prelude::KeyframesName, Block::Required, Body::Keyframes, TopOnly},
    {"layer", Prelude::Layer, Block::Optional, Body::Rules, Group},
    {"left-bottom", Prelude::None, Block::Required, Body::Margin, InPage},
    {"left-middle", Prelude::None, Block::Required, Body::Margin, InPage},
    {"left-top", Prelude::None, Block::Required, Body::Margin, InPage},
    {"media", Prelude::Media, Block::Required, Body::Rules, Group | InFunction},
    {"namespace", Prelude::Namespace, Block::None, Body::Skip, InSheet},
    {"ornaments", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"page", Prelude::Page, Block::Required, Body::Page, TopOnly},
    {"position-try", Prelude::DashedIdent, Block::Required, Body::PositionTry, TopOnly},
    {"property", Prelude::CustomProperty, Block::Required, Body::Descriptors, TopOnly},
    {"right-bottom", Prelude::None, Block::Required, Body::Margin, InPage},
    {"right-middle", Prelude::None, Block::Required, Body::Margin, InPage},
    {"right-top", Prelude::None, Block::Required, Body::Margin, InPage},
    {"scope", Prelude::Scope, Block::Required, Body::Style, Group},
    {"starting-style", Prelude::None, Block::Required, Body::Rules, Group},
    {"styleset", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"stylistic", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"supports", Prelude::Supports, Block::Required, Body::Rules, Group | InFunction},
    {"swash", Prelude::None, Block::Required, Body::FeatureValues, InFontFeatureValues},
    {"top-center", Prelude::None, Block::Required, Body::Margin, InPage},
    {"top-left", Prelude::None, Block::Required, Body::Margin, InPage},
    {"top-left-corner", Prelude::None, Block::Required, Body::Margin, InPage},
    {"top-right", Prelude::None, Block::Required, Body::Margin, InPage},
    {"top-right-corner", Prelude::None, Block::Required, Body::Margin, InPage},
    {"view-transition", Prelude::None, Block::Required, Body::Descriptors, TopOnly},
};

// The type is tested too, so a string "to" or a function to() does not count as the keyword.
bool atRuleIdent(const Token& t, std::string_view lower) { return t.type == TokenType::Ident && iequals(t.value, lower); }

// Must stay sorted, as it is searched by binary search.
const std::string_view AtRuleWideKeywords[] = {"default", "inherit", "initial", "revert", "revert-layer", "unset"};
// Compares a lower-case copy, so INHERIT is found as well. The list includes "default", which a
// caller that permits that name has to let through itself.
bool wideKeyword(std::string_view v)
{
    return std::binary_search(std::begin(AtRuleWideKeywords), std::end(AtRuleWideKeywords), lowerAsciiCopy(v));
}

// The non-space component values of [b, e).
std::vector<size_t> parts(const Tokens& t, size_t b, size_t e)
{
    // Holds the index of each value's first token. afterValue steps over a parenthesised block or
    // a function whole, so "(.a) to (.b)" gives three entries, however many tokens the parentheses
    // hold.
    std::vector<size_t> out;
    for (size_t p = skipSpace(t, b, e); p < e; p = skipSpace(t, afterValue(t, p), e))
        out.push_back(p);
    return out;
}

// name(.name)* without spaces; the index after it, or b on an error.
size_t layerName(Report& r, const Tokens& t, size_t b, size_t e)
{
    // Success returns an index beyond b, since at least one token is consumed; that is why b
    // itself can stand for failure.
    size_t p = skipSpace(t, b, e);
    if (p >= e || t[p].type != TokenType::Ident) {
        // With nothing left p equals e, so the message goes to the last token before the end: the
        // comma in "a," or the function token in an empty layer().
        r.error(t[std::min(p, e - 1)], "A layer name was expected.");
        return b;
    }
    // "default" is in the shared keyword list but is accepted as a layer name.
    if (wideKeyword(t[p].value) && !iequals(t[p].value, "default")) {
        r.error(t[p], "\"" + t[p].value + "\" cannot be a layer's name.");
        return b;
    }
    ++p;
    // A space is a token of its own, so only a dot with a name directly after it continues the
    // name. In "a.b.c" the index goes from 1 to 3 to 5; in "a. b" it stops at the dot, which the
    // caller then reports.
    while (p + 1 < e && t[p].type == TokenType::Delim && t[p].delim == '.' && t[p + 1].type == TokenType::Ident)
        p += 2;
    return p;
}

void layer(Report& r, const Tokens& t, size_t at, size_t e, bool block)
{
    size_t p = skipSpace(t, at + 1, e);
    if (p >= e) {
        // An empty prelude is an anonymous layer when a block follows, and an error only in the
        // statement form.
        if (!block)
            r.error(t[at], "\"@layer\" without a block needs one or more layer names.");
        return;
    }
    // Each turn reads one name and then needs the end or a comma. It stops at the first error, so
    // one slip does not set off a chain of messages.
    for (;;) {
        const size_t q = layerName(r, t, p, e);
        // layerName has already reported the fault.
        if (q == p)
            return;
        p = skipSpace(t, q, e);
        if (p >= e)
            return;
        if (t[p].type != TokenType::Comma) {
            r.error(t[p], "Unexpected " + quoted(r, t, p, p + 1) + " in the layer names (a dot joins names without spaces).");
            return;
        }
        // A list of names belongs to the statement form only: "@layer a, b;" passes, while "@layer
        // a, b { }" is reported at the comma.
        if (block) {
            r.error(t[p], "\"@layer\" with a block takes one name.");
            return;
        }
        // Past the comma a name is required, so the trailing comma in "a," is reported by the next
        // call of layerName.
        ++p;
    }
}

void scope(Report& r, const Tokens& t, size_t at, size_t e)
{
    // For "(.card) to (.content)" this has three entries, and i goes from 0 to 1 after the first
    // selector, 2 after "to" and 3 at the end.
    const std::vector<size_t> v = parts(t, at + 1, e);
    size_t i = 0;
    // Returns false once something has been reported, which ends the check of the prelude.
    auto selectors = [&](size_t p) {
        if (t[p].type != TokenType::OpenParen) {
            r.error(t[p], "\"@scope\" takes its selectors in parentheses: " + quoted(r, t, p, p + 1) + ".");
            return false;
        }
        // The match is clamped to the token count, so that the range stays inside the tokens when
        // no closing parenthesis bounds it.
        return checkSelectorList(r, t, p + 1, std::min(t[p].match, t.size()), SelectorPlace::Nested);
    };
    // The starting selector is optional: "@scope to (.b)" goes straight on to the keyword.
    if (i < v.size() && !atRuleIdent(t[v[i]], "to")) {
        if (!selectors(v[i]))
            return;
        ++i;
    }
    if (i < v.size()) {
        if (!atRuleIdent(t[v[i]], "to")) {
            r.error(t[v[i]], "Unexpected " + quoted(r, t, v[i], v[i] + 1) + ": \"to\" was expected.");
            return;
        }
        // The index moves on inside the test, so v[i - 1] in the message is the "to" itself.
        if (++i >= v.size()) {
            r.error(t[v[i - 1]], "\"to\" needs a selector in parentheses after it.");
            return;
        }
        if (!selectors(v[i]))
            return;
        ++i;
    }
    if (i < v.size())
        r.error(t[v[i]], "Unexpected " + quoted(r, t, v[i], v[i] + 1) + " in \"@scope\".");
}

void import(Report& r, const Tokens& t, size_t at, size_t e)
{
    const std::vector<size_t> v = parts(t, at + 1, e);
    // An unquoted url(a.css) is a single Url token, while url("a.css") is a Function token with a
    // string in it, so both forms have to be accepted.
    if (v.empty() || (t[v[0]].type != TokenType::String && t[v[0]].type != TokenType::Url &&
                      !(t[v[0]].type == TokenType::Function && iequals(t[v[0]].value, "url")))) {
        r.error(v.empty() ? t[at] : t[v[0]], "\"@import\" needs the sheet's address, as a string or url().");
        return;
    }
    size_t i = 1;
    // The bare keyword is an anonymous layer; layer(name) is a function token and is handled in
    // the branch below.
    if (i < v.size() && atRuleIdent(t[v[i]], "layer")) {
        ++i;
    } else if (i < v.size() && t[v[i]].type == TokenType::Function && iequals(t[v[i]].value, "layer")) {
        const size_t close = std::min(t[v[i]].match, t.size());
        const size_t q = layerName(r, t, v[i] + 1, close);
        // If q is still the starting index, layerName has reported the error already, and a second
        // message about the same parentheses is avoided.
        if (q != v[i] + 1 && skipSpace(t, q, close) < close)
            r.error(t[skipSpace(t, q, close)], "\"layer()\" takes one layer name.");
        ++i;
    }
    // The optional parts are tried once each in the order layer, scope, supports. One that comes
    // out of order is not recognised here and is judged as part of the media query list.
    if (i < v.size() && t[v[i]].type == TokenType::Function && iequals(t[v[i]].value, "scope"))
        ++i;
    if (i < v.size() && t[v[i]].type == TokenType::Function && iequals(t[v[i]].value, "supports"))
        ++i;
    // Whatever is left, up to the end of the prelude, is taken as the media queries.
    if (i < v.size())
        checkMediaQueryList(r, t, v[i], e, t[at]);
}

void keyframesName(Report& r, const Tokens& t, size_t at, size_t e)
{
    const std::vector<size_t> v = parts(t, at + 1, e);
    if (v.size() != 1 || (t[v[0]].type != TokenType::Ident && t[v[0]].type != TokenType::String)) {
        // With several values the second, surplus one is marked; with a single value of the wrong
        // type, that one is.
        r.error(v.empty() ? t[at] : t[v[v.size() > 1 ? 1 : 0]], "\"@keyframes\" takes one name (a name or a string).");
        return;
    }
    // Only bare identifiers are restricted: none is refused, "none" in quotes is accepted.
    if (t[v[0]].type == TokenType::Ident && (wideKeyword(t[v[0]].value) || atRuleIdent(t[v[0]], "none")))
        r.error(t[v[0]], "\"" + t[v[0]].value + "\" cannot be the name of keyframes (quote it).");
}

// Shared by the three prelude kinds that take a single identifier. The kind decides the wording
// and whether the name must begin with two dashes.
void oneName(Report& r, const Tokens& t, size_t at, size_t e, Prelude kind)
{
    const std::vector<size_t> v = parts(t, at + 1, e);
    const char* what = kind == Prelude::CounterStyle ? "a counter style's name" : kind == Prelude::CustomProperty ? "a custom property's name (--name)" : "a name beginning with --";
    if (v.size() != 1 || t[v[0]].type != TokenType::Ident) {
        r.error(v.empty() ? t[at] : t[v[v.size() > 1 ? 1 : 0]], "\"@" + t[at].value + "\" takes one name: " + what + ".");
        return;
    }
    const std::string lower = lowerAsciiCopy(t[v[0]].value);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    if (kind != Prelude::CounterStyle && lower.rfind("--", 0) != 0) {
        r.error(t[v[0]], "\"" + t[v[0]].value + "\" is not " + what + ".");
        return;
    }
    // Sorted for the binary search below, and compared with the lower-case copy of the name.
    static const std::string_view fixed[] = {"circle", "decimal", "disc", "disclosure-closed", "disclosure-open", "none", "square"};
    if (kind == Prelude::CounterStyle && (wideKeyword(lower) || std::binary_search(std::begin(fixed), std::end(fixed), lower)))
        r.error(t[v[0]], "\"" + t[v[0]].value + "\" cannot be the name of a counter style.");
}

void namespaceRule(Report& r, const Tokens& t, size_t at, size_t e)
{
    std::vector<size_t> v = parts(t, at + 1, e);
    size_t i = 0;
    // An identifier is taken as the prefix. If nothing follows it, as in "@namespace svg;", i
    // reaches the end and the at-keyword is marked.
    if (i < v.size() && t[v[i]].type == TokenType::Ident)
        ++i;
    if (i >= v.size() || (t[v[i]].type != TokenType::String && t[v[i]].type != TokenType::Url &&
                          !(t[v[i]].type == TokenType::Function && iequals(t[v[i]].value, "url"))))
        r.error(i < v.size() ? t[v[i]] : t[at], "\"@namespace\" needs an optional prefix and the namespace's name as a string or url().");
    else if (i + 1 < v.size())
        r.error(t[v[i + 1]], "Unexpected " + quoted(r, t, v[i + 1], v[i + 1] + 1) + " in \"@namespace\".");
}

// --name( --param type? [: default]?, ... ) [returns type]?
void functionPrelude(Report& r, const Tokens& t, size_t at, size_t e)
{
    const size_t f = skipSpace(t, at + 1, e);
    // A length of at least 3 demands a character after the two dashes. The function token's value
    // is its name without the parenthesis.
    if (f >= e || t[f].type != TokenType::Function || t[f].value.size() < 3 || t[f].value.rfind("--", 0) != 0) {
        r.error(t[f < e ? f : at], "\"@function\" needs a function's name beginning with two dashes and its "
                                   "parameters in parentheses: @function --name(--a, --b) { result: ... }.");
        return;
    }
    // Clamped to the prelude's end for a parameter list that is not closed within it.
    const size_t close = std::min(t[f].match, e);
    size_t from = f + 1;
    // Walks whole values, so a comma inside a nested function or parentheses does not split a
    // parameter. The body below runs at each separating comma and once more at the closing
    // parenthesis, with the parameter in [from, p).
    for (size_t p = f + 1;; p = afterValue(t, p)) {
        if (p < close && t[p].type != TokenType::Comma)
            continue;
        const size_t q = skipSpace(t, from, p);
        const bool empty = q >= p;
        // An empty stretch is an error only before a comma, so "--f()" without parameters passes
        // while "--f(,--a)" is reported at the comma.
        if ((!empty || p < close) &&
            (empty || t[q].type != TokenType::Ident || t[q].value.size() < 3 || t[q].value.rfind("--", 0) != 0)) {
            r.error(t[q < p ? q : std::min(p, e - 1)], "A parameter of \"@function\" is a custom property's name (--name), "
                                                        "then optionally its type and a colon with its default.");
            return;
        }
        if (p >= close)
            break;
        from = p + 1;
    }
    // When the parameter list is not closed before e, nothing can follow it, and rest is set to
    // the end.
    const size_t rest = close < e ? skipSpace(t, close + 1, e) : e;
    // "returns" alone is not enough: something other than space has to come after it.
    if (rest < e && !(t[rest].type == TokenType::Ident && iequals(t[rest].value, "returns") && skipSpace(t, rest + 1, e) < e))
        r.error(t[rest], "After \"@function\"'s parameters only \"returns\" and a type may follow: " + quoted(r, t, rest, e) + ".");
}

void page(Report& r, const Tokens& t, size_t at, size_t e)
{
    // Sorted for binary search.
    static const std::string_view pseudoPages[] = {"blank", "first", "left", "right"};
    const std::vector<size_t> v = parts(t, at + 1, e);
    for (size_t i = 0; i < v.size(); ++i) {
        const Token& x = t[v[i]];
        if (x.type == TokenType::Ident || x.type == TokenType::Comma)
            continue;
        // Neighbouring indexes mean that no space stands between the colon and the name, so
        // ":first" is read as a pseudo-page and ": first" is reported.
        if (x.type == TokenType::Colon && i + 1 < v.size() && v[i + 1] == v[i] + 1) {
            const Token& n = t[v[i + 1]];
            if (n.type == TokenType::Ident && std::binary_search(std::begin(pseudoPages), std::end(pseudoPages), lowerAsciiCopy(n.value))) {
                // Steps over the name as well, since the colon and its name are two entries of v.
                ++i;
                continue;
            }
            if (n.type == TokenType::Function && iequals(n.value, "nth")) {
                ++i;
                continue;
            }
            r.error(n, "\":" + n.value + "\" is not a page selector (:first, :left, :right, :blank).");
            return;
        }
        r.error(x, "Unexpected " + quoted(r, t, v[i], v[i] + 1) + " in the page selector.");
        return;
    }
}

}  // namespace

// Expects a name already in lower case. The pointer leads into the static table, so it stays valid
// and is not to be freed.
const AtRule* findAtRule(std::string_view lowerName)
{
    const auto* end = std::end(AtRuleTable);
    const auto* it = std::lower_bound(std::begin(AtRuleTable), end, lowerName,
                                      [](const AtRule& a, std::string_view k) { return a.name < k; });
    // lower_bound gives the first name not less than the key: "med" lands on "media", so equality
    // still has to be tested.
    return it != end && it->name == lowerName ? it : nullptr;
}

Block atRuleBlock(const AtRule* a) { return a->block; }

bool atRuleNestable(const AtRule* a) { return (a->where & InStyle) != 0; }

Body atRuleBody(const AtRule* a, Body in)
{
    // A conditional group takes on the body it is nested in: @media in a style rule holds
    // declarations as that rule does, and in @function it holds what the function does. Elsewhere
    // its block holds rules.
    if (a->body == Body::Rules && (in == Body::Style || in == Body::Function))
        return in;
    return a->body;
}

bool atRuleAllowedIn(const AtRule* a, Body in)
{
    switch (in) {
    case Body::Sheet: return (a->where & InSheet) != 0;
    case Body::Rules: return (a->where & InRules) != 0;
    case Body::Style: return (a->where & InStyle) != 0;
    case Body::Page: return (a->where & InPage) != 0;
    case Body::FontFeatureValues: return (a->where & InFontFeatureValues) != 0;
    case Body::Function: return (a->where & InFunction) != 0;
    // The bodies not named above, such as those of keyframes or descriptors, take no at-rule from
    // the table.
    default: return false;
    }
}

// The at-keyword is t[at] and the prelude ends before e. Whether a block follows matters only to
// @layer, whose two forms have different preludes.
void checkAtRulePrelude(Report& r, const AtRule* a, const Tokens& t, size_t at, size_t e, bool block)
{
    const size_t b = at + 1;
    switch (a->prelude) {
    case Prelude::None:
        if (skipSpace(t, b, e) < e)
            r.error(t[skipSpace(t, b, e)], "\"@" + t[at].value + "\" takes nothing before its block: " + quoted(r, t, b, e) + ".");
        break;
    case Prelude::Media: checkMediaQueryList(r, t, b, e, t[at]); break;
    case Prelude::Supports: checkSupportsCondition(r, t, b, e, t[at]); break;
    case Prelude::Container: checkContainerPrelude(r, t, b, e, t[at]); break;
    case Prelude::Layer: layer(r, t, at, e, block); break;
    case Prelude::Scope: scope(r, t, at, e); break;
    case Prelude::CustomProperty:
    case Prelude::CounterStyle:
    case Prelude::DashedIdent: oneName(r, t, at, e, a->prelude); break;
    case Prelude::Families: {
        // Each family is one string or a run of identifiers, with commas between families, as in:
        // Font One, "Font Two".
        const Node* g = compileGrammar("[ <string> | <custom-ident>+ ]#");
        // An empty prelude is tested before the verdict so that it gets its own message. Any
        // verdict other than Invalid passes without one.
        const ValueVerdict v = matchValue(g, t, b, e, r.source);
        if (skipSpace(t, b, e) >= e)
            r.error(t[at], "\"@font-feature-values\" needs one or more font family names.");
        else if (v.verdict == Verdict::Invalid)
            r.error(t[std::min(v.at, e - 1)], "Not a list of font family names: " + quoted(r, t, b, e) + ".");
        break;
    }
    case Prelude::KeyframesName: keyframesName(r, t, at, e); break;
    case Prelude::Function: functionPrelude(r, t, at, e); break;
    case Prelude::Page: page(r, t, at, e); break;
    case Prelude::Import: import(r, t, at, e); break;
    case Prelude::Namespace: namespaceRule(r, t, at, e); break;
    // No check is made of this prelude; in the table only @color-profile has it.
    case Prelude::Anything: break;
    }
}

}  // namespace qxe::css
