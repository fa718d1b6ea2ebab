// Selectors Level 4: selector lists, compound selectors, combinators, the pseudo-classes and
// pseudo-elements of the definitions and what their functional forms take.
#include "QxeCssCheck.h"

#include "QxeCssTables.h"

#include <algorithm>
#include <cctype>

namespace qxe::css {

namespace {

// Checks a range of CSS tokens as a selector list and reports what is wrong with it. The list is
// cut at its commas, each piece is read as compounds joined by combinators, and each compound as a
// name followed by ids, classes, attributes and pseudos. A functional pseudo is looked up in a
// sorted table that says what its parentheses take; where that is selectors, a new checker runs
// over the same tokens one level deeper, until this limit stops the recursion. Errors go to the
// shared report where they are found, and callers get only a failure value, so they must not
// report again.
constexpr int SelectorDepthLimit = 32;

// What a functional pseudo-class or pseudo-element takes; sorted by name (":name", "::name").
enum class Takes : uint8_t { Selectors, Forgiving, Relative, Compound, AnPlusB, AnPlusBOf, Idents, Ident, Dir, Lang, TransitionName, Anything };
// Names here carry their colons but no parentheses, unlike the keys given to isKnownPseudo.
struct Functional {
    std::string_view name;
    Takes takes;
};
// A binary search reads this table, so it must stay in byte order. The "::" names come first
// because a colon sorts before the letters, and a name comes before its longer forms, as ":host"
// before ":host-context".
const Functional Functionals[] = {
    {"::cue", Takes::Selectors},
    {"::cue-region", Takes::Selectors},
    {"::highlight", Takes::Ident},
    {"::part", Takes::Idents},
    {"::picker", Takes::Idents},
    {"::slotted", Takes::Compound},
    {"::view-transition-group", Takes::TransitionName},
    {"::view-transition-group-children", Takes::TransitionName},
    {"::view-transition-image-pair", Takes::TransitionName},
    {"::view-transition-new", Takes::TransitionName},
    {"::view-transition-old", Takes::TransitionName},
    {":active-view-transition-type", Takes::Idents},
    {":dir", Takes::Dir},
    {":has", Takes::Relative},
    {":host", Takes::Compound},
    {":host-context", Takes::Compound},
    {":is", Takes::Forgiving},
    {":lang", Takes::Lang},
    {":not", Takes::Selectors},
    {":nth-child", Takes::AnPlusBOf},
    {":nth-col", Takes::AnPlusB},
    {":nth-last-child", Takes::AnPlusBOf},
    {":nth-last-col", Takes::AnPlusB},
    {":nth-last-of-type", Takes::AnPlusB},
    {":nth-of-type", Takes::AnPlusB},
    {":state", Takes::Ident},
    {":where", Takes::Forgiving},
};

// Names that look like pseudo-classes of elements but are not, with what they are; sorted by name.
struct NotAPseudoClass {
    // Holds the full key that pseudo() builds, with "()" when the name is functional; says is put
    // right after the quoted name in the message.
    std::string_view name;
    std::string_view says;
};
// Also searched by halves: a new entry must go in at its place in byte order, or the lookup may
// miss it and its neighbours.
const NotAPseudoClass NotPseudoClasses[] = {
    {":first", "is a page selector: it stands only in the prelude of @page"},
    {":left", "is a page selector: it stands only in the prelude of @page"},
    {":matches()", "is an early draft's name of \":is()\", which browsers never took: write :is()"},
    {":right", "is a page selector: it stands only in the prelude of @page"},
};

// Expects a lower-case name with its colons; null when the table has no such entry, which the
// caller takes as arguments not to be checked.
const Functional* findFunctional(std::string_view name)
{
    const auto* end = std::end(Functionals);
    const auto* it = std::lower_bound(std::begin(Functionals), end, name,
                                      [](const Functional& f, std::string_view k) { return f.name < k; });
    return it != end && it->name == name ? it : nullptr;
}

bool selectorDelim(const Token& t, char32_t c) { return t.type == TokenType::Delim && t.delim == c; }
// The column combinator || arrives as two delimiter tokens, so both must lie before e. A lone | is
// no combinator but a namespace bar, which q_bar recognises.
bool isCombinator(const Tokens& t, size_t p, size_t e)
{
    return p < e && (selectorDelim(t[p], '>') || selectorDelim(t[p], '+') || selectorDelim(t[p], '~') ||
                     (selectorDelim(t[p], '|') && p + 1 < e && selectorDelim(t[p + 1], '|')));
}

// One leading hyphen marks a vendor name, as in "-webkit-x"; two, as in "--x", do not.
bool vendor(std::string_view name)
{
    return name.size() > 1 && name[0] == '-' && name[1] != '-';
}

// Positions are indexes into the one token array, and ranges are half-open, from b up to but not
// including e. The bool methods return false, and compound() returns SIZE_MAX, once an error has
// been reported.
class SelectorChecker {
public:
    SelectorChecker(Report& r, const Tokens& t, int depth) : r_(r), t_(t), depth_(depth) {}

    // A list of complex selectors separated by commas.
    bool list(size_t b, size_t e, SelectorPlace place)
    {
        bool ok = true;
        size_t from = b;
        // afterValue steps over a whole function or block, so the comma inside ":is(a, b)" does
        // not split the outer list.
        for (size_t p = b;; p = afterValue(t_, p)) {
            if (p >= e || t_[p].type == TokenType::Comma) {
                // Only white space since the last comma means an empty selector. In "a,,b" the
                // second comma is reported and b is still checked, since one bad selector does not
                // end the loop. At the end of the list there is no comma to point at, so the token
                // before the end is used.
                if (skipSpace(t_, from, p) == p) {
                    r_.error(t_[std::min(p < e ? p : (p > b ? p - 1 : p), t_.size() - 1)],
                             p < e ? "An empty selector before this comma." : "An empty selector at the end of the list.");
                    ok = false;
                } else if (!complex(from, p, place)) {
                    ok = false;
                }
                if (p >= e)
                    break;
                from = p + 1;
            }
        }
        return ok;
    }

private:
    bool fail(size_t at, std::string text)
    {
        // Clamping lets callers pass an index at the end of the range, but it needs a list with at
        // least one token.
        r_.error(t_[std::min(at, t_.size() - 1)], std::move(text));
        return false;
    }

    // Alternates between a compound and what joins it to the next: a combinator, or plain white
    // space as the descendant combinator. Stops at the first error.
    bool complex(size_t b, size_t e, SelectorPlace place)
    {
        size_t p = skipSpace(t_, b, e);
        bool needCompound = false;
        // A leading combinator is accepted only in the other places, such as the argument of
        // ":has(> img)".
        if (isCombinator(t_, p, e)) {
            if (place == SelectorPlace::Top || place == SelectorPlace::Compound)
                return fail(p, "A selector cannot begin with the combinator \"" + combinatorText(p) + "\" here.");
            p = skipSpace(t_, p + (selectorDelim(t_[p], '|') ? 2 : 1), e);
            needCompound = true;
        }
        size_t compounds = 0;
        while (p < e) {
            const size_t end = compound(p, e);
            if (end == SIZE_MAX)
                return false;
            ++compounds;
            needCompound = false;
            size_t q = end;
            // Noted before the space is skipped, because space followed by another compound is
            // itself a combinator, while a stray token with no space before it is an error.
            const bool space = q < e && t_[q].type == TokenType::Whitespace;
            q = skipSpace(t_, q, e);
            if (q >= e)
                break;
            if (isCombinator(t_, q, e)) {
                if (place == SelectorPlace::Compound)
                    return fail(q, "Only a compound selector may stand here, without combinators.");
                q = skipSpace(t_, q + (selectorDelim(t_[q], '|') ? 2 : 1), e);
                // A combinator must be followed by a compound: "a >" is reported at the last token
                // of the range and "a > + b" at the plus sign.
                if (q >= e || isCombinator(t_, q, e))
                    return fail(q >= e ? e - 1 : q, q >= e ? "A combinator without a selector after it." : "Two combinators in a row.");
                needCompound = true;
            } else if (!space) {
                return fail(q, "Unexpected " + quoted(r_, t_, q, q + 1) + " in the selector.");
            } else if (place == SelectorPlace::Compound) {
                return fail(q, "Only a compound selector may stand here, without combinators.");
            }
            p = q;
        }
        // Reached without a compound when the selector is a leading combinator alone, as in
        // ":has(>)": the loop never ran and needCompound is still set.
        if (needCompound || compounds == 0)
            return fail(e > b ? e - 1 : b, "A combinator without a selector after it.");
        return true;
    }

    std::string combinatorText(size_t p) const { return selectorDelim(t_[p], '|') ? "||" : std::string(1, char(t_[p].delim)); }

    // One compound selector from p; the index after it, SIZE_MAX on an error (said).
    size_t compound(size_t p, size_t e)
    {
        const size_t start = p;
        // A type selector or universal selector, with its namespace.
        auto name = [&](size_t q) { return q < e && (t_[q].type == TokenType::Ident || selectorDelim(t_[q], '*')); };
        // The prefix before the bar may be a name, * or nothing: "svg|a", "*|a" and "|a" all pass.
        // In "a||b" q_bar refuses the first bar, so only a is taken here and complex() reads the
        // || as a combinator.
        if (q_bar(p, e) || name(p)) {
            if (name(p))
                ++p;
            if (q_bar(p, e)) {
                ++p;
                if (!name(p))
                    return failAt(p < e ? p : p - 1, "A namespace prefix needs an element name or * after the |.");
                ++p;
            }
        }
        // Stays set for the rest of the compound once a :: has been read.
        bool pseudoElement = false;
        while (p < e) {
            const Token& x = t_[p];
            // In "::before.x" the quoted text is ".x": afterValue ends just after the point, so
            // one more token is added for the class name, held within e.
            if (pseudoElement && (x.type == TokenType::Hash || selectorDelim(x, '.') || x.type == TokenType::OpenSquare))
                return failAt(p, "Only pseudo-classes may follow a pseudo-element in its compound selector, not " +
                                     quoted(r_, t_, p, std::min(afterValue(t_, p) + (selectorDelim(x, '.') ? 1 : 0), e)) + ".");
            if (x.type == TokenType::Hash) {
                // The tokenizer also makes a hash token of "#1a", but not one that can serve as an
                // id.
                if (!x.idHash)
                    return failAt(p, "\"#" + x.value + "\" is not an id selector: an id selector cannot begin with a digit (escape it).");
                ++p;
            } else if (selectorDelim(x, '.')) {
                if (p + 1 >= e || t_[p + 1].type != TokenType::Ident)
                    return failAt(p, p + 1 < e && (t_[p + 1].type == TokenType::Number || t_[p + 1].type == TokenType::Dimension)
                                         ? "A class name cannot begin with a digit (escape it)."
                                         : "A . needs a class name right after it.");
                // ".5a" comes from the tokenizer as a single dimension, with no separate point, so
                // the first source byte is what tells it from "5a".
                p += 2;
            } else if (x.type == TokenType::Dimension && x.value.size() > 0 && !x.signedNumber && r_.source[x.offset] == '.') {
                return failAt(p, "A class name cannot begin with a digit (escape it).");
            } else if (x.type == TokenType::OpenSquare) {
                if (!attribute(p))
                    return SIZE_MAX;
                p = afterValue(t_, p);
            } else if (selectorDelim(x, '&')) {
                ++p;
            } else if (x.type == TokenType::Colon) {
                // The tokenizer gives "::" as two colon tokens, so the name is at p + 2 for a
                // pseudo-element and at p + 1 for a pseudo-class. White space between would be a
                // token of its own and fail the test below.
                const bool element = p + 1 < e && t_[p + 1].type == TokenType::Colon;
                const size_t n = p + (element ? 2 : 1);
                if (n >= e || (t_[n].type != TokenType::Ident && t_[n].type != TokenType::Function))
                    return failAt(p, element ? "A :: needs a pseudo-element's name right after it." : "A : needs a pseudo-class's name right after it.");
                if (!pseudo(n, element))
                    return SIZE_MAX;
                pseudoElement = pseudoElement || element;
                p = afterValue(t_, n);
            } else if (name(p) && p > start) {
                return failAt(p, "A type selector must come first in a compound selector: " + quoted(r_, t_, p, p + 1) + ".");
            } else {
                // Anything else ends the compound; complex() decides whether that token may
                // follow.
                break;
            }
        }
        if (p == start)
            return failAt(p, "Unexpected " + quoted(r_, t_, p, p + 1) + " in the selector.");
        return p;
    }

    // The second test keeps the || combinator from being read as a namespace bar.
    bool q_bar(size_t p, size_t e) const { return p < e && selectorDelim(t_[p], '|') && !(p + 1 < e && selectorDelim(t_[p + 1], '|')); }

    size_t failAt(size_t at, std::string text)
    {
        r_.error(t_[std::min(at, t_.size() - 1)], std::move(text));
        return SIZE_MAX;
    }

    // [attr], [ns|attr], [attr op value], [attr op value i]
    bool attribute(size_t open)
    {
        // The index of the closing bracket, held within the list so that the loops and lookups
        // below stay inside it.
        const size_t e = std::min(t_[open].match, t_.size());
        size_t p = skipSpace(t_, open + 1, e);
        // A name is needed after the bar, so "[lang|=en]" is not read as a prefix: the token after
        // its bar is =, and the |= is left for the operator step.
        if (p < e && (t_[p].type == TokenType::Ident || selectorDelim(t_[p], '*')) && p + 2 < e && q_bar(p + 1, e) &&
            t_[p + 2].type == TokenType::Ident)
            p += 2;
        else if (q_bar(p, e))
            ++p;
        if (p >= e || t_[p].type != TokenType::Ident)
            return fail(p < e ? p : open, "An attribute selector needs an attribute name.");
        p = skipSpace(t_, p + 1, e);
        if (p >= e)
            return true;
        const Token& op = t_[p];
        // Two-character operators are two delimiter tokens that must be adjacent, so "[a~ =b]"
        // fails here.
        if (op.type == TokenType::Delim && (op.delim == '~' || op.delim == '|' || op.delim == '^' || op.delim == '$' || op.delim == '*') &&
            p + 1 < e && selectorDelim(t_[p + 1], '='))
            p += 2;
        else if (selectorDelim(op, '='))
            ++p;
        else
            return fail(p, "Unexpected " + quoted(r_, t_, p, p + 1) + " in the attribute selector: an operator (=, ~=, |=, ^=, $=, *=) was expected.");
        p = skipSpace(t_, p, e);
        if (p >= e || (t_[p].type != TokenType::Ident && t_[p].type != TokenType::String))
            return fail(p < e ? p : open, "An attribute selector's value must be a name or a quoted string.");
        p = skipSpace(t_, p + 1, e);
        // The optional i or s after the value is taken in either case; anything left after it is
        // an error.
        if (p < e && t_[p].type == TokenType::Ident && (iequals(t_[p].value, "i") || iequals(t_[p].value, "s")))
            p = skipSpace(t_, p + 1, e);
        if (p < e)
            return fail(p, "Unexpected " + quoted(r_, t_, p, p + 1) + " in the attribute selector (a value with spaces needs quotes).");
        return true;
    }

    // Works on the token holding the name, at n. The lower-case key serves the lookups, and the
    // name as written is kept for messages.
    bool pseudo(size_t n, bool element)
    {
        const Token& x = t_[n];
        const std::string lower = lowerAsciiCopy(x.value);
        const bool functional = x.type == TokenType::Function;
        // The parentheses are part of the key, so that a name can be known in its plain form, its
        // functional form or both.
        const std::string key = (element ? "::" : ":") + lower + (functional ? "()" : "");
        const std::string shown = (element ? "::" : ":") + x.value + (functional ? "()" : "");
        // Vendor names are settled before the known names are consulted: they bring a warning, not
        // a failure, and their arguments are not read.
        if (vendor(lower)) {
            const Category category(r_, CategoryVendor);
            r_.warning(x, "\"" + shown + "\" is a vendor-prefixed " + (element ? "pseudo-element" : "pseudo-class") +
                              ": other browsers drop the whole rule.");
            return true;
        }
        if (!isKnownPseudo(key)) {
            // Before giving up, the same name is tried with the other number of colons, so
            // "::hover" can be answered with what it really is.
            const std::string other = (element ? ":" : "::") + lower + (functional ? "()" : "");
            if (isKnownPseudo(other))
                return fail(n, "\"" + shown + "\" is written with " + (element ? "two colons" : "one colon") + ": it is a " +
                                   (element ? "pseudo-class" : "pseudo-element") + ".");
            const auto* end = std::end(NotPseudoClasses);
            const auto* it = std::lower_bound(std::begin(NotPseudoClasses), end, key,
                                              [](const NotAPseudoClass& c, const std::string& k) { return c.name < k; });
            if (it != end && it->name == key)
                return fail(n, "\"" + shown + "\" " + std::string(it->says) + ".");
            return fail(n, "\"" + shown + "\" is not a known " + (element ? "pseudo-element." : "pseudo-class."));
        }
        if (!functional)
            return true;
        const Functional* f = findFunctional((element ? "::" : ":") + lower);
        // A known function without an entry in the table passes with its arguments unread.
        return !f || arguments(n, *f);
    }

    bool arguments(size_t fn, const Functional& f)
    {
        const size_t b = fn + 1, e = std::min(t_[fn].match, t_.size());
        const size_t p = skipSpace(t_, b, e);
        // Each selector argument adds one level, through list, complex, compound, pseudo and back
        // here. A checker at level 31 may still open a function; one at level 32 may not.
        if (depth_ >= SelectorDepthLimit)
            return fail(fn, "Selectors nested too deeply.");
        auto nested = [&](SelectorPlace place) {
            SelectorChecker inner(r_, t_, depth_ + 1);
            return inner.list(b, e, place);
        };
        switch (f.takes) {
        case Takes::Selectors:
        // Only a wholly empty argument is forgiven: ":is()" passes and ":not()" fails. Any
        // selector that is present goes through the same checks in both.
        case Takes::Forgiving: return p < e || f.takes == Takes::Forgiving ? (p >= e || nested(SelectorPlace::Top)) : fail(fn, "\"" + t_[fn].value + "()\" needs a selector.");
        case Takes::Relative: return p < e ? nested(SelectorPlace::Relative) : fail(fn, ":has() needs a selector.");
        case Takes::Compound: return p >= e || nested(SelectorPlace::Compound);
        case Takes::AnPlusB: return checkAnPlusB(r_, t_, b, e) || fail(p < e ? p : fn, "Not an An+B value (odd, even, 3, 2n+1 ...): " + quoted(r_, t_, b, e) + ".");
        case Takes::AnPlusBOf: {
            size_t of = e;
            // Without an "of" the variable stays at e and the whole argument must be An+B. For
            // "2n+1 of .a, .b" the part before "of" goes to checkAnPlusB and ".a, .b" is checked
            // as a list one level deeper.
            for (size_t q = b; q < e; ++q)
                if (t_[q].type == TokenType::Ident && iequals(t_[q].value, "of"))
                    of = q;
            if (!checkAnPlusB(r_, t_, b, of))
                return fail(p < e ? p : fn, "Not an An+B value (odd, even, 3, 2n+1 ...): " + quoted(r_, t_, b, of) + ".");
            if (of == e)
                return true;
            SelectorChecker inner(r_, t_, depth_ + 1);
            return skipSpace(t_, of + 1, e) < e ? inner.list(of + 1, e, SelectorPlace::Top) : fail(of, "\"of\" needs a selector after it.");
        }
        case Takes::Ident:
        case Takes::Dir:
        case Takes::Idents:
        case Takes::TransitionName:
        case Takes::Lang: return words(fn, f.takes, b, e);
        case Takes::Anything: return true;
        }
        return true;
    }

    // Reads arguments made of plain words. The separators and symbols a form allows are passed
    // over without being counted, so count holds identifiers alone.
    bool words(size_t fn, Takes takes, size_t b, size_t e)
    {
        size_t count = 0;
        for (size_t p = skipSpace(t_, b, e); p < e; p = skipSpace(t_, p + 1, e)) {
            const Token& x = t_[p];
            const bool ident = x.type == TokenType::Ident;
            if (takes == Takes::Lang && (x.type == TokenType::Comma || x.type == TokenType::String))
                continue;
            if (takes == Takes::TransitionName && (selectorDelim(x, '*') || selectorDelim(x, '.')))
                continue;
            if (takes == Takes::Idents && x.type == TokenType::Comma)
                continue;
            if (!ident)
                return fail(p, "Unexpected " + quoted(r_, t_, p, p + 1) + " in \"" + t_[fn].value + "()\".");
            if (takes == Takes::Dir && !iequals(x.value, "ltr") && !iequals(x.value, "rtl"))
                return fail(p, ":dir() takes ltr or rtl, not " + quoted(r_, t_, p, p + 1) + ".");
            ++count;
        }
        // These two forms can be complete without an identifier: ":lang("en")" holds only a string
        // and "::view-transition-group(*)" only a star, and both leave count at 0.
        if (count == 0 && takes != Takes::Lang && takes != Takes::TransitionName)
            return fail(fn, "\"" + t_[fn].value + "()\" needs a name.");
        // ":dir(ltr rtl)" gets this far because each word is valid alone; the count rejects it.
        if (count > 1 && (takes == Takes::Ident || takes == Takes::Dir))
            return fail(fn, "\"" + t_[fn].value + "()\" takes one name.");
        return true;
    }

    // Nested checkers are built on the same report and tokens, so their indexes and messages fit
    // the outer ones; only depth_ differs.
    Report& r_;
    const Tokens& t_;
    int depth_;
};

}  // namespace

// The category is set before the walk because the checker's errors name none themselves. False
// means at least one error was reported; a vendor warning alone still gives true.
bool checkSelectorList(Report& r, const Tokens& t, size_t b, size_t e, SelectorPlace place, int depth)
{
    const Category category(r, CategorySelectors);
    SelectorChecker c(r, t, depth);
    return c.list(b, e, place);
}

// odd, even, B, An, An+B with the spaces the syntax allows around the sign of B.
bool checkAnPlusB(const Report& r, const Tokens& t, size_t b, size_t e)
{
    // Reports nothing itself: callers word the error. An empty or blank range is false.
    b = skipSpace(t, b, e);
    while (e > b && t[e - 1].type == TokenType::Whitespace)
        --e;
    if (b >= e)
        return false;
    std::string s;
    // The text is rebuilt from the source because the tokenizer cuts the notation in different
    // ways: "2n+1" is a dimension and a number, while "n-1" is a single identifier. "2n + 1"
    // becomes "2n+1".
    for (size_t p = b; p < e; ++p)
        if (t[p].type != TokenType::Whitespace)
            s += lowerAsciiCopy(r.source.substr(t[p].offset, t[p].length));
    if (s == "odd" || s == "even")
        return true;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    // A plain integer such as "5" or "+3" ends here; a sign alone has no digits and fails.
    if (i == s.size())
        return i > digits;
    // The digits before n are optional, so "n" and "-n" pass as well as "2n".
    if (s[i] != 'n')
        return false;
    ++i;
    if (i == s.size())
        return true;
    if (s[i] != '+' && s[i] != '-')
        return false;
    ++i;
    const size_t tail = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    // At least one digit must follow the second sign. For "-2n+6" tail is 4 and i ends at 5, the
    // length, so it passes; for "2n+" both are 3 and it fails.
    return i == s.size() && i > tail;
}

}  // namespace qxe::css
