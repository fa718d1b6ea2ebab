// Conditions: media queries (Media Queries Level 4), @supports conditions and @container queries.
#include "QxeCssCheck.h"

#include "QxeCssGrammar.h"
#include "QxeCssTables.h"

#include <algorithm>

namespace qxe::css {

namespace {

// Checks the preludes of @media, @supports and @container and reports faults through Report. Each
// entry point builds a Conditions object for its kind; the media and container ones first split
// the list at top-level commas and deal with media types or container names themselves. What
// remains goes to condition(), which calls inParens() for each operand; that either recurses into
// nested parentheses or hands the content to a leaf check for the kind. Leaf checks look features
// up in the tables and match their values with the same grammar matcher that declarations use.
constexpr int ConditionDepthLimit = 32;

// Both lists of media types are searched with std::binary_search, so they must stay in ascending
// order and in lower case, like the names looked up in them.
const std::string_view MediaTypes[] = {"all", "print", "screen"};
const std::string_view OldMediaTypes[] = {"aural", "braille", "embossed", "handheld", "projection", "speech", "tty", "tv"};

// Decides what a leaf in parentheses means (a feature test or a declaration), which feature table
// is used and which functions are known.
enum class Kind : uint8_t { Media, Supports, Container };

bool conditionIdent(const Token& t, std::string_view lower) { return t.type == TokenType::Ident && iequals(t.value, lower); }
bool conditionDelim(const Token& t, char32_t c) { return t.type == TokenType::Delim && t.delim == c; }

// A recursive descent over token indices. A false result means an error was reported and the rest
// of this condition is skipped; true can also follow a warning or a wrong feature value, so that
// later operands still get checked. The object keeps references to the report and the tokens,
// which must outlive it.
class Conditions {
public:
    Conditions(Report& r, const Tokens& t, Kind kind) : r_(r), t_(t), kind_(kind) {}

    // <condition>: not <in-parens> | <in-parens> [ and <in-parens> ]* | <in-parens> [ or <in-parens> ]*
    bool condition(size_t b, size_t e, bool allowOr, int depth)
    {
        size_t p = skipSpace(t_, b, e);
        if (p >= e)
            return fail(b < e ? b : b - 1, "A condition is missing.");
        // Depth starts at 0 and grows by one for each nested pair of parentheses, so 32 nested
        // levels pass and the 33rd is refused. This bounds the recursion on hostile or generated
        // input.
        if (depth > ConditionDepthLimit)
            return fail(p, "Conditions nested too deeply.");
        if (conditionIdent(t_[p], "not")) {
            p = skipSpace(t_, p + 1, e);
            if (p >= e)
                return fail(p - 1, "\"not\" needs a condition in parentheses after it.");
            if (!inParens(p, depth))
                return false;
            // A "not" takes exactly one operand, so anything after it is an error: "not (a) and
            // (b)" stops at "and", while "(not (a)) and (b)" is accepted.
            p = skipSpace(t_, afterValue(t_, p), e);
            return p >= e || fail(p, "Unexpected " + quoted(r_, t_, p, p + 1) + " after a \"not\" condition: put it in parentheses.");
        }
        // Holds the first joiner seen, in lower case; later ones must equal it. In "(a) and (b) or
        // (c)" it is "and" when "or" arrives, which is the mixing error.
        std::string joiner;
        for (;;) {
            if (!inParens(p, depth))
                return false;
            p = skipSpace(t_, afterValue(t_, p), e);
            if (p >= e)
                return true;
            if (!conditionIdent(t_[p], "and") && !conditionIdent(t_[p], "or"))
                return fail(p, "Unexpected " + quoted(r_, t_, p, p + 1) + ": \"and\" or \"or\" was expected.");
            const std::string word = lowerAsciiCopy(t_[p].value);
            // allowOr is false only for the condition after a media type, so "screen and (a) or
            // (b)" is refused here. Inside parentheses it is true again.
            if (word == "or" && !allowOr)
                return fail(p, "\"or\" is not allowed here: put the conditions joined by or in parentheses.");
            if (!joiner.empty() && joiner != word)
                return fail(p, "\"and\" and \"or\" cannot be mixed without parentheses.");
            joiner = word;
            // The joiner must be followed directly by a whitespace token; one that ends the range
            // also fails here, while a joiner with only whitespace after it fails at the next
            // check.
            if (p + 1 >= e || t_[p + 1].type != TokenType::Whitespace)
                return fail(p, "\"" + t_[p].value + "\" needs a space after it.");
            p = skipSpace(t_, p + 1, e);
            if (p >= e)
                return fail(p - 1, "\"" + joiner + "\" needs a condition after it.");
        }
    }

    // Returns false so that callers can report and leave in one statement. The index is clamped to
    // the last token, since callers may pass a position past the end.
    bool fail(size_t at, std::string text)
    {
        r_.error(t_[std::min(at, t_.size() - 1)], std::move(text));
        return false;
    }

    // Expects p at a token that is not whitespace. It checks a single operand and does not
    // advance; the caller steps over it with afterValue().
    bool inParens(size_t p, int depth)
    {
        const Token& x = t_[p];
        if (x.type == TokenType::Function)
            return function(p, depth);
        if (x.type != TokenType::OpenParen)
            return fail(p, "Unexpected " + quoted(r_, t_, p, p + 1) + ": a condition in parentheses was expected.");
        // The content lies between the opener and its closer. The clamp keeps the end within the
        // tokens should match lie beyond them.
        const size_t b = p + 1, e = std::min(x.match, t_.size());
        const size_t q = skipSpace(t_, b, e);
        // The first token inside decides: another parenthesis, a function or "not" makes this a
        // nested condition, and anything else is a leaf test.
        if (q < e && (t_[q].type == TokenType::OpenParen || t_[q].type == TokenType::Function || conditionIdent(t_[q], "not")))
            return condition(b, e, true, depth + 1);
        if (kind_ == Kind::Supports)
            return supportsDeclaration(p, b, e);
        return feature(p, b, e);
    }

    bool function(size_t p, int depth)
    {
        const Token& x = t_[p];
        const std::string name = lowerAsciiCopy(x.value);
        const size_t b = p + 1, e = std::min(x.match, t_.size());
        // The selector check reports its own errors, so its result is passed on as it is.
        if (kind_ == Kind::Supports && name == "selector")
            return checkSelectorList(r_, t_, b, e, SelectorPlace::Top);
        // The arguments of these tests are accepted unread.
        if (kind_ == Kind::Supports && (name == "font-tech" || name == "font-format" || name == "at-rule"))
            return true;
        if (kind_ == Kind::Container && (name == "style" || name == "scroll-state")) {
            (void)depth;
            return true;
        }
        // An unknown function is only a warning and counts as a well-formed operand, so the
        // conditions after it are still checked.
        r_.warning(x, "\"" + x.value + "()\" is no condition the CSS standards define: it is never true.");
        return true;
    }

    bool supportsDeclaration(size_t open, size_t b, size_t e)
    {
        // Only the shape is looked at: an identifier, then a colon. "(display: anything)" passes
        // without its value being judged, while "(display)" gets the warning.
        const size_t n = skipSpace(t_, b, e);
        const size_t colon = n < e ? skipSpace(t_, n + 1, e) : e;
        if (n >= e || t_[n].type != TokenType::Ident || colon >= e || t_[colon].type != TokenType::Colon) {
            r_.warning(t_[open], "A condition that is neither a declaration nor a known test: it is never true.");
            return true;
        }
        return true;
    }

    // (name), (name: value), (name < value), (value < name < value) and the like.
    bool feature(size_t open, size_t b, size_t e)
    {
        // The start of each top-level component value, whitespace left out. "(width >= 600px)"
        // gives four parts: width, >, = and 600px, because the two characters of the operator are
        // separate tokens.
        std::vector<size_t> parts;
        for (size_t p = skipSpace(t_, b, e); p < e; p = skipSpace(t_, afterValue(t_, p), e))
            parts.push_back(p);
        if (parts.empty())
            return fail(open, "Empty parentheses in a " + what() + ".");
        const Token& first = t_[parts[0]];
        if (parts.size() == 1) {
            if (first.type != TokenType::Ident)
                return unknownCondition(open);
            return featureName(parts[0], first.value, false) != nullptr || true;
        }
        // The colon form. For "(min-width: 600px)" the prefix is noted, the feature is looked up
        // as "width", and the tokens from the third part to the closer are matched against that
        // feature's grammar.
        if (first.type == TokenType::Ident && t_[parts[1]].type == TokenType::Colon) {
            std::string name = lowerAsciiCopy(first.value);
            bool prefixed = false;
            if (name.rfind("min-", 0) == 0 || name.rfind("max-", 0) == 0) {
                prefixed = true;
            }
            const Feature* f = featureName(parts[0], first.value, prefixed);
            // Tested after the name look-up, so "(foo:)" can get both a message about its name and
            // this one.
            if (parts.size() == 2)
                return fail(parts[1], "A media feature's value is missing after the colon.");
            if (f)
                value(*f, parts[2], e, first.value);
            return true;
        }
        return range(open, parts, e);
    }

    bool unknownCondition(size_t open)
    {
        r_.warning(t_[open], "A " + what() + " that is no feature test the CSS standards define: it is never true.");
        return true;
    }

    std::string what() const { return kind_ == Kind::Container ? "container query" : kind_ == Kind::Media ? "media query" : "condition"; }

    // Looks a feature up in the table for the kind. Null means that a message was already given,
    // so callers must not report again but only skip the value.
    const Feature* featureName(size_t at, const std::string& written, bool prefixed)
    {
        std::string name = lowerAsciiCopy(written);
        // "min-" and "max-" are both four characters long. The caller sets prefixed only after
        // finding one of them at the start of the same name.
        if (prefixed)
            name = name.substr(4);
        // Here the range prefix stands after the vendor's: the first 12 characters, "-webkit-min-"
        // or "-webkit-max-", become "-webkit-", so "-webkit-min-device-pixel-ratio" is looked up
        // as "-webkit-device-pixel-ratio".
        const bool vendorName = name.size() > 1 && name[0] == '-';
        if (vendorName && name.rfind("-webkit-min-", 0) == 0)
            name = "-webkit-" + name.substr(12);
        else if (vendorName && name.rfind("-webkit-max-", 0) == 0)
            name = "-webkit-" + name.substr(12);
        const Feature* f = kind_ == Kind::Container ? findFeature(ContainerFeatures, ContainerFeaturesCount, name)
                                                    : findFeature(MediaFeatures, MediaFeaturesCount, name);
        if (!f) {
            const Category category(r_, vendorName ? CategoryVendor : CategoryConditions);
            if (vendorName)
                r_.warning(t_[at], "\"" + written + "\" is a vendor-prefixed media feature: other browsers never match it.");
            else
                r_.warning(t_[at], "\"" + written + "\" is not a " + (kind_ == Kind::Container ? "container" : "media") +
                                       " feature: the query is kept but never matches.");
            return nullptr;
        }
        // Only features marked as ranges have min- and max- forms; for the others the prefixed
        // name is an error rather than an unknown feature.
        if (prefixed && !f->range) {
            r_.error(t_[at], "\"" + written + "\": \"" + name + "\" takes no min- or max- prefix.");
            return nullptr;
        }
        return f;
    }

    // The range [b, e) must not be empty, which both callers see to. Only an Invalid verdict is
    // reported; every other verdict lets the value through.
    void value(const Feature& f, size_t b, size_t e, const std::string& name)
    {
        const Node* g = compileGrammar(f.syntax);
        const ValueVerdict v = matchValue(g, t_, b, e, r_.source);
        if (v.verdict != Verdict::Invalid)
            return;
        // The matcher may stop past the last token when the value ends too soon, so the position
        // is brought back inside the value.
        const size_t at = std::min(v.at, e - 1);
        r_.error(t_[at >= b ? at : b], "\"" + std::string(name) + "\" does not take " + quoted(r_, t_, b, e) +
                                           ": its value is " + grammarText(g) + ".");
    }

    // Handles the comparison forms. "(400px <= width < 700px)" is split into the operands 400px,
    // width and 700px with two operators; the name is found among the operands and the others are
    // matched as its values.
    bool range(size_t open, const std::vector<size_t>& parts, size_t e)
    {
        // Split at the comparison operators (<, <=, >, >=, =).
        std::vector<std::pair<size_t, size_t>> operands;
        std::vector<size_t> ops;
        size_t from = parts[0];
        for (size_t i = 0; i < parts.size(); ++i) {
            const Token& x = t_[parts[i]];
            if (conditionDelim(x, '<') || conditionDelim(x, '>') || conditionDelim(x, '=')) {
                operands.emplace_back(from, parts[i]);
                ops.push_back(parts[i]);
                size_t next = parts[i] + 1;
                // Takes "<=" or ">=" as one operator when "=" follows at once. The part index
                // moves on too, or the "=" would count as a second comparison.
                if (!conditionDelim(x, '=') && next < e && conditionDelim(t_[next], '='))
                    ++next, ++i;
                from = next;
            }
        }
        operands.emplace_back(from, e);
        // Several parts without an operator, such as "(width 600px)", are an unknown test and get
        // a warning; a third comparison is an error.
        if (ops.empty() || ops.size() > 2)
            return ops.empty() ? unknownCondition(open) : fail(ops[2], "A range takes at most two comparisons.");
        // Both comparisons must point the same way: "1px < width > 5px" fails, and so does any "="
        // in a double comparison.
        if (ops.size() == 2 && (conditionDelim(t_[ops[0]], '=') || conditionDelim(t_[ops[1]], '=') ||
                                (conditionDelim(t_[ops[0]], '<') != conditionDelim(t_[ops[1]], '<'))))
            return fail(ops[1], "The two comparisons of a range must both be < (or <=) or both > (or >=).");
        // The feature's name is the operand that is one known name.
        size_t nameAt = SIZE_MAX;
        // With one comparison the name may stand on either side and the first match wins; with two
        // it must be the middle operand.
        for (size_t i = 0; i < operands.size(); ++i) {
            const size_t p = skipSpace(t_, operands[i].first, operands[i].second);
            if (p < operands[i].second && t_[p].type == TokenType::Ident && skipSpace(t_, p + 1, operands[i].second) == operands[i].second &&
                (ops.size() == 2 ? i == 1 : true) &&
                (kind_ == Kind::Container ? findFeature(ContainerFeatures, ContainerFeaturesCount, lowerAsciiCopy(t_[p].value))
                                          : findFeature(MediaFeatures, MediaFeaturesCount, lowerAsciiCopy(t_[p].value)))) {
                nameAt = i;
                break;
            }
        }
        if (nameAt == SIZE_MAX) {
            // No operand is a known name. The one where the name would stand is reported as an
            // unknown feature if it is an identifier, else the whole test gets the general
            // warning.
            const size_t p = skipSpace(t_, operands[ops.size() == 2 ? 1 : 0].first, e);
            if (p < e && t_[p].type == TokenType::Ident)
                (void)featureName(p, t_[p].value, false);
            else
                unknownCondition(open);
            return true;
        }
        const size_t n = skipSpace(t_, operands[nameAt].first, operands[nameAt].second);
        const Feature* f = featureName(n, t_[n].value, false);
        if (!f)
            return true;
        if (!f->range)
            return fail(n, "\"" + t_[n].value + "\" is not a range feature: it cannot be compared with < or >.");
        for (size_t i = 0; i < operands.size(); ++i) {
            if (i == nameAt)
                continue;
            // Catches "(width >)", whose second operand is empty. The index is clamped because
            // there is one operand more than there are operators; the message goes to the nearest
            // operator.
            if (skipSpace(t_, operands[i].first, operands[i].second) >= operands[i].second)
                return fail(ops[std::min(i, ops.size() - 1)], "A comparison without a value on one side.");
            value(*f, operands[i].first, operands[i].second, t_[n].value);
        }
        return true;
    }

    Report& r_;
    const Tokens& t_;
    Kind kind_;
};

}  // namespace

void checkMediaQueryList(Report& r, const Tokens& t, size_t b, size_t e, const Token& at)
{
    const Category category(r, CategoryConditions);
    Conditions c(r, t, Kind::Media);
    size_t from = b;
    // Steps by component values, so a comma inside parentheses does not split the list. Reaching e
    // closes the last query, which has no comma after it.
    for (size_t p = b;; p = afterValue(t, p)) {
        if (p < e && t[p].type != TokenType::Comma)
            continue;
        size_t q = skipSpace(t, from, p);
        if (q >= p) {
            // An entirely empty prelude passes silently, but an empty item beside a comma is an
            // error, as in "screen, , print" or after a trailing comma.
            if (p < e || from != b)
                r.error(p < e ? t[p] : at, "An empty media query in the list.");
        } else if (t[q].type == TokenType::OpenParen || t[q].type == TokenType::Function ||
                   (conditionIdent(t[q], "not") && skipSpace(t, q + 1, p) < p && t[skipSpace(t, q + 1, p)].type == TokenType::OpenParen)) {
            (void)c.condition(q, p, true, 0);
        } else {
            // "not" before an identifier negates a media type and is skipped here; "not (" was
            // taken as a condition above.
            if (conditionIdent(t[q], "only") || conditionIdent(t[q], "not"))
                q = skipSpace(t, q + 1, p);
            if (q >= p || t[q].type != TokenType::Ident) {
                r.error(q < p ? t[q] : at, "A media type (screen, print, all) or a condition in parentheses was expected.");
            } else {
                const std::string type = lowerAsciiCopy(t[q].value);
                static const std::string_view reserved[] = {"and", "layer", "not", "only", "or"};
                // binary_search needs this list sorted. These words are errors, while old and
                // unknown types are only warnings, and in all three cases the rest of the query is
                // still checked.
                if (std::binary_search(std::begin(reserved), std::end(reserved), type))
                    r.error(t[q], "\"" + t[q].value + "\" cannot stand as a media type.");
                else if (std::binary_search(std::begin(OldMediaTypes), std::end(OldMediaTypes), type))
                    r.warning(t[q], "The media type \"" + t[q].value + "\" is deprecated: it matches nothing.");
                else if (!std::binary_search(std::begin(MediaTypes), std::end(MediaTypes), type))
                    r.warning(t[q], "\"" + t[q].value + "\" is not a media type: the query never matches.");
                q = skipSpace(t, q + 1, p);
                if (q < p) {
                    if (!conditionIdent(t[q], "and"))
                        r.error(t[q], "Unexpected " + quoted(r, t, q, q + 1) + " after the media type: \"and\" was expected.");
                    else if (skipSpace(t, q + 1, p) >= p)
                        r.error(t[q], "\"and\" needs a condition after it.");
                    else
                        (void)c.condition(q + 1, p, false, 0);
                }
            }
        }
        if (p >= e)
            break;
        from = p + 1;
    }
}

void checkSupportsCondition(Report& r, const Tokens& t, size_t b, size_t e, const Token& at)
{
    const Category category(r, CategoryConditions);
    // Tested here so that the message names the at-rule and sits on it; condition() would report a
    // missing condition in general terms.
    if (skipSpace(t, b, e) >= e) {
        r.error(at, "\"@supports\" needs a condition.");
        return;
    }
    Conditions c(r, t, Kind::Supports);
    (void)c.condition(b, e, true, 0);
}

void checkContainerPrelude(Report& r, const Tokens& t, size_t b, size_t e, const Token& at)
{
    const Category category(r, CategoryConditions);
    Conditions c(r, t, Kind::Container);
    size_t from = b;
    for (size_t p = b;; p = afterValue(t, p)) {
        if (p < e && t[p].type != TokenType::Comma)
            continue;
        size_t q = skipSpace(t, from, p);
        if (q >= p) {
            r.error(p < e ? t[p] : at, "\"@container\" needs a container name or a query.");
        } else {
            // An identifier other than "not" is the container's name and "not" begins a query.
            // Either part may be left out: "sidebar", "(width > 400px)" and "sidebar (width >
            // 400px)" all pass this step.
            if (t[q].type == TokenType::Ident && !conditionIdent(t[q], "not")) {
                static const std::string_view reserved[] = {"and", "default", "none", "or"};
                if (std::binary_search(std::begin(reserved), std::end(reserved), lowerAsciiCopy(t[q].value)))
                    r.error(t[q], "\"" + t[q].value + "\" cannot be a container's name.");
                q = skipSpace(t, q + 1, p);
            }
            if (q < p)
                (void)c.condition(q, p, true, 0);
        }
        if (p >= e)
            break;
        from = p + 1;
    }
}

}  // namespace qxe::css
