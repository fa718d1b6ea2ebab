// Declarations: properties and descriptors, their values against the definitions' grammars, the
// rules a grammar cannot say, and the vendor prefixes and old hacks that get a warning.
#include "QxeCssCheck.h"

#include "QxeCssGrammar.h"
#include "QxeCssTables.h"

#include <algorithm>
#include <map>

namespace qxe::css {

namespace {

// Judges one declaration at a time: checkDeclaration() first sorts out custom properties, hacks
// and vendor prefixes, then picks a descriptor's or property's grammar and matches the value
// against it. A value that fits goes on to rules the grammar cannot express, such as rectangular
// grid areas or ordered unicode ranges. The block-level checks stand beside it: missing
// descriptors, keyframe selectors, and the counter-style pair, where descriptors are noted one by
// one and judged together once the block closes. The sorted-table look-ups at the end serve the
// condition checks too.
const std::string_view DeclarationWideKeywords[] = {"inherit", "initial", "revert", "revert-layer", "unset"};

struct Vendor {
    std::string_view prefix;
    std::string_view engine;
};
// Searched from the top with a prefix test. No prefix here begins with another, so the order does
// not affect the result; they must be in lower case.
const Vendor Vendors[] = {
    {"-epub-", "EPUB readers"}, {"-khtml-", "Konqueror"}, {"-moz-", "Firefox (Gecko)"},
    {"-ms-", "Internet Explorer and old Edge"}, {"-o-", "Opera's old Presto engine"}, {"-webkit-", "WebKit and Blink (Safari, Chrome)"},
};

// Expects a name in lower case. The result points into the static table, and null means the name
// has no known vendor prefix.
const Vendor* vendorOf(std::string_view lower)
{
    for (const Vendor& v : Vendors)
        if (lower.rfind(v.prefix, 0) == 0)
            return &v;
    return nullptr;
}

// The keyword table must stay sorted for the binary search, with "revert" before "revert-layer",
// and the word passed in must be in lower case.
bool isWide(std::string_view lower)
{
    return std::binary_search(std::begin(DeclarationWideKeywords), std::end(DeclarationWideKeywords), lower);
}

// The first vendor-prefixed name (keyword or function) in a value; empty when none.
std::string vendorValue(const Tokens& t, size_t b, size_t e)
{
    // Looks at every token, also those inside functions and blocks, and returns the name as
    // written, with "()" added for a function.
    for (size_t p = b; p < e; ++p)
        if ((t[p].type == TokenType::Ident || t[p].type == TokenType::Function) && vendorOf(lowerAsciiCopy(t[p].value)))
            return t[p].value + (t[p].type == TokenType::Function ? "()" : "");
    return {};
}

// The source text of a value without the whitespace tokens at its ends. The result is a view into
// the report's source, so the token offsets must refer to that same text; an all-blank range gives
// an empty view.
std::string_view rawValue(const Report& r, const Tokens& t, size_t b, size_t e)
{
    b = skipSpace(t, b, e);
    while (e > b && t[e - 1].type == TokenType::Whitespace)
        --e;
    if (b >= e)
        return {};
    return r.source.substr(t[b].offset, t[e - 1].offset + t[e - 1].length - t[b].offset);
}

// Old Internet Explorer hacks in a value: true when one was said.
bool valueHack(Report& r, const Tokens& t, size_t name, size_t b, size_t e)
{
    std::string_view raw = rawValue(r, t, b, e);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\n' || raw.back() == '\r'))
        raw.remove_suffix(1);  // an escape takes one space after it into its token
    // Looked for in the source text because the tokenizer reads the escape as part of the token
    // before it: in "100px\9" it becomes part of the unit.
    if (raw.size() >= 2 && raw.substr(raw.size() - 2) == "\\9") {
        r.warning(t[name], "\"\\9\" at the end of a value is a hack for Internet Explorer 8 and older: other browsers drop the declaration.");
        return true;
    }
    for (size_t p = b; p < e; ++p) {
        if (t[p].type == TokenType::Function && iequals(t[p].value, "expression")) {
            r.warning(t[p], "\"expression()\" is an extension of old Internet Explorer versions: other browsers drop the declaration.");
            return true;
        }
        // Matches "progid" as a plain identifier, and "alpha(" only when "opacity" is the very
        // next token, as in "alpha(opacity=50)", so that another function named alpha is left
        // alone.
        if ((t[p].type == TokenType::Ident && iequals(t[p].value, "progid")) ||
            (t[p].type == TokenType::Function && iequals(t[p].value, "alpha") && p + 2 < e &&
             t[p + 1].type == TokenType::Ident && iequals(t[p + 1].value, "opacity"))) {
            r.warning(t[p], "\"" + t[p].value + "\" filters are an extension of old Internet Explorer versions: other browsers drop the declaration.");
            return true;
        }
    }
    return false;
}

// grid-template-areas: rows of equal length, each named area a rectangle.
void gridAreas(Report& r, const Tokens& t, size_t b, size_t e)
{
    // One entry per string token; other tokens, such as the track sizes in the grid shorthands,
    // are passed over. The vector at runs parallel to rows and gives the token of each row for
    // messages.
    std::vector<std::vector<std::string>> rows;
    std::vector<size_t> at;
    for (size_t p = b; p < e; ++p) {
        if (t[p].type != TokenType::String)
            continue;
        std::vector<std::string> cells;
        const std::string& s = t[p].value;
        for (size_t i = 0; i < s.size();) {
            if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n') {
                ++i;
                continue;
            }
            size_t j = i;
            // A run of dots is one empty cell, and a dot also ends a name: "a..b" gives the three
            // cells a, . and b.
            if (s[i] == '.') {
                while (j < s.size() && s[j] == '.')
                    ++j;
                cells.emplace_back(".");
            } else {
                while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '.')
                    ++j;
                cells.emplace_back(s.substr(i, j - i));
            }
            i = j;
        }
        if (cells.empty()) {
            r.error(t[p], "A row of grid-template-areas with no cells.");
            return;
        }
        // The first row sets the width. Checking stops at the first bad row, so the rectangle test
        // below can rely on equal rows.
        if (!rows.empty() && cells.size() != rows[0].size()) {
            r.error(t[p], "This row of grid-template-areas has " + std::to_string(cells.size()) + " cells, the first has " +
                              std::to_string(rows[0].size()) + ": every row must have as many.");
            return;
        }
        rows.push_back(std::move(cells));
        at.push_back(p);
    }
    // Each name's cells fill its bounding box exactly.
    struct Box {
        // top and left start at the largest value so that the first cell's min() replaces them.
        size_t top = SIZE_MAX, bottom = 0, left = SIZE_MAX, right = 0, cells = 0;
    };
    std::map<std::string, Box> boxes;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] == ".")
                continue;
            Box& bx = boxes[rows[y][x]];
            bx.top = std::min(bx.top, y), bx.bottom = std::max(bx.bottom, y);
            bx.left = std::min(bx.left, x), bx.right = std::max(bx.right, x);
            ++bx.cells;
        }
    // A name fills its box only if its cell count equals the box's area. The rows "a a" and "a b"
    // give a box of 2 by 2 for a, but only 3 cells, so it is reported at the row where the box
    // begins.
    for (const auto& [name, bx] : boxes)
        if (bx.cells != (bx.bottom - bx.top + 1) * (bx.right - bx.left + 1)) {
            r.error(t[at[bx.top]], "The grid area \"" + name + "\" is not a rectangle.");
            return;
        }
}

// unicode-range: each range within U+0..10FFFF, its start not after its end.
void unicodeRanges(Report& r, const Tokens& t, size_t b, size_t e)
{
    size_t from = b;
    for (size_t p = b;; ++p) {
        if (p < e && t[p].type != TokenType::Comma)
            continue;
        // Read from the source text, since ordinary tokens cut a range such as U+0025-00FF into
        // identifier, number and dimension pieces that are hard to put together again.
        const std::string_view raw = rawValue(r, t, from, p);
        const size_t q = skipSpace(t, from, p);
        // Reports at the first token of the range, or at its start index when the range is blank.
        auto bad = [&](const std::string& why) { r.error(t[q < p ? q : from], why); };
        if (raw.size() < 3 || (raw[0] != 'u' && raw[0] != 'U') || raw[1] != '+') {
            bad("\"" + std::string(raw) + "\" is not a unicode range (U+0-7F, U+4\?\?).");
            return;
        }
        std::string first(raw.substr(2)), last;
        const size_t dash = first.find('-');
        // An explicit range is split at its first dash: "0-7F" gives 0 and 7F. A question mark or
        // a second dash left in either half then fails the hex test.
        if (dash != std::string::npos) {
            last = first.substr(dash + 1);
            first.resize(dash);
        } else if (first.find('?') != std::string::npos) {
            last = first;
            std::replace(first.begin(), first.end(), '?', '0');
            std::replace(last.begin(), last.end(), '?', 'F');
        } else {
            last = first;
        }
        auto hex = [](const std::string& s, long& v) {
            // At most six digits, so the value stays within FFFFFF and cannot overflow a long. An
            // empty half, as in "U+-7F", is refused as well.
            if (s.empty() || s.size() > 6)
                return false;
            v = 0;
            for (char c : s) {
                if (!std::isxdigit(static_cast<unsigned char>(c)))
                    return false;
                // Setting bit 0x20 turns a capital letter into its small one, so both F and f give
                // 15.
                v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
            }
            return true;
        };
        long lo = 0, hi = 0;
        if (!hex(first, lo) || !hex(last, hi)) {
            bad("\"" + std::string(raw) + "\" is not a unicode range (U+0-7F, U+4\?\?).");
            return;
        }
        if (hi > 0x10FFFF || lo > 0x10FFFF) {
            bad("\"" + std::string(raw) + "\" goes beyond U+10FFFF, the last code point.");
            return;
        }
        // Equal ends are fine, since a single code point is stored as both; only a start above the
        // end, such as U+FF-0, is refused.
        if (lo > hi) {
            bad("\"" + std::string(raw) + "\" is a descending range: its start comes after its end, so it holds nothing.");
            return;
        }
        if (p >= e)
            return;
        from = p + 1;
    }
}

// @font-feature-values' feature blocks: name: one or more non-negative integers.
void featureValue(Report& r, const Tokens& t, size_t name, size_t b, size_t e)
{
    // Counts the numbers and stops at the first token that is not a whole number of 0 or more.
    // Several may follow each other with only whitespace between them; a comma is an error.
    size_t count = 0;
    for (size_t p = skipSpace(t, b, e); p < e; p = skipSpace(t, p + 1, e)) {
        if (t[p].type != TokenType::Number || !t[p].integer || t[p].number < 0) {
            r.error(t[p], "A feature value is one or more whole numbers not below 0: " + quoted(r, t, p, p + 1) + " is not.");
            return;
        }
        ++count;
    }
    if (count == 0)
        r.error(t[name], "\"" + t[name].value + "\" has no value.");
}

// Each var() takes a custom property's name, then nothing or a comma and a fallback (maybe empty):
// another form makes the declaration invalid when it is read, not when it is used.
bool varReferencesValid(Report& r, const Tokens& t, size_t b, size_t e)
{
    // Visits every token rather than only the top level, so a var() inside calc() or inside
    // another var()'s fallback is checked too.
    for (size_t p = b; p < e; ++p) {
        if (t[p].type != TokenType::Function || !iequals(t[p].value, "var"))
            continue;
        // Clamped to the end of the value, so that a var() whose closer lies beyond it is still
        // read within bounds.
        const size_t close = std::min(t[p].match, e);
        const size_t name = skipSpace(t, p + 1, close);
        const size_t after = name < close ? skipSpace(t, name + 1, close) : close;
        // The name must be longer than the two dashes, so "var(--)" is refused.
        const bool named = name < close && t[name].type == TokenType::Ident && t[name].value.size() > 2 &&
                           t[name].value.rfind("--", 0) == 0;
        // "var(--a)" and "var(--a,)" pass, while "var()" and "var(--a b)" do not. What the
        // fallback holds is not judged here, apart from any var() in it, which the loop reaches
        // later.
        if (named && (after == close || t[after].type == TokenType::Comma))
            continue;
        r.error(t[p], quoted(r, t, p, std::min(close + 1, e)) +
                          " is not a var(): it takes a custom property's name (--name), then optionally a comma and a "
                          "fallback value; the declaration is dropped.");
        return false;
    }
    return true;
}

// A name and a colon at the top level of a value: the next declaration, its semicolon left out.
bool missingSemicolon(Report& r, const Tokens& t, size_t b, size_t e, const std::string& what)
{
    // Steps over whole blocks and functions, so a colon inside them does not count. In "color: red
    // width: 10px" the identifier width followed by a colon is found, and the value is not matched
    // any further.
    for (size_t p = skipSpace(t, b, e); p < e; p = skipSpace(t, afterValue(t, p), e)) {
        if (t[p].type != TokenType::Ident)
            continue;
        const size_t colon = skipSpace(t, p + 1, e);
        if (colon < e && t[colon].type == TokenType::Colon) {
            r.error(t[p], "\"" + t[p].value + ":\" begins another declaration inside the value of " + what +
                              ": missing semicolon? Both declarations are dropped.");
            return true;
        }
    }
    return false;
}

// A list whose items may be none only when it is the list's one item (box-shadow, transition).
void noneOnlyAlone(Report& r, const Tokens& t, size_t b, size_t e, const std::string& what)
{
    // The index of the first top-level "none", with e standing for not found. The error needs a
    // comma as well, so "none" alone passes and "none, 1px 1px red" does not.
    size_t none = e;
    bool comma = false;
    for (size_t p = skipSpace(t, b, e); p < e; p = skipSpace(t, afterValue(t, p), e)) {
        comma = comma || t[p].type == TokenType::Comma;
        if (none == e && t[p].type == TokenType::Ident && iequals(t[p].value, "none"))
            none = p;
    }
    if (comma && none < e)
        r.error(t[none], "\"none\" in a list of several items: " + what + " takes none only alone.");
}

// font-feature-settings and font-variation-settings: each tag four characters.
void openTypeTags(Report& r, const Tokens& t, size_t b, size_t e, const std::string& what)
{
    // Looks only at top-level strings, so the numbers and keywords beside the tags are ignored,
    // and stops at the first bad tag.
    for (size_t p = skipSpace(t, b, e); p < e; p = skipSpace(t, afterValue(t, p), e))
        if (t[p].type == TokenType::String && !isOpenTypeTag(t[p].value)) {
            r.error(t[p], "\"" + t[p].value + "\" is not an OpenType tag in " + what +
                              ": a tag is four characters from U+20 to U+7E (\"liga\", \"wght\").");
            return;
        }
}

// Rules the standards state in prose beside a property's grammar, checked once the grammar fits.
struct ProseRule {
    std::string_view property;
    // All checks share this signature, with what being the quoted property name for messages. They
    // may assume that the value already matched its grammar.
    void (*check)(Report& r, const Tokens& t, size_t b, size_t e, const std::string& what);
};
// Sorted by property.
const ProseRule ProseRules[] = {
    {"box-shadow", noneOnlyAlone},
    {"font-feature-settings", openTypeTags},
    {"font-variation-settings", openTypeTags},
    {"transition", noneOnlyAlone},
};

// Turns a failed match into one message of three kinds: a fault in a math function when the
// matcher gave a reason, a value that ends too soon, or the first token that does not fit.
void valueError(Report& r, const Tokens& t, size_t name, size_t b, size_t e, const ValueVerdict& v, const Node* g,
                const std::string& what)
{
    if (!v.reason.empty()) {
        // The clamp keeps the position inside the value even when the fault was found at its end.
        r.error(t[std::min(v.at, e > b ? e - 1 : b)], "The value of " + what + " has a fault in a math function: " + v.reason + ".");
        return;
    }
    std::string syntax = grammarText(g);
    if (syntax.size() < 3 || syntax.compare(syntax.size() - 3, 3, "...") != 0)
        syntax += ".";  // a cut grammar ends with its "..."
    // The matcher used up all tokens and wanted more, so there is no offending token to point at
    // and the message goes to the property's name.
    if (v.at >= e) {
        r.error(t[name], "The value of " + what + ", " + quoted(r, t, b, e) + ", ends too soon: its syntax is " + syntax);
        return;
    }
    const Token& x = t[v.at];
    // A negative number at the mismatch gets its own wording, so "padding: -1px" speaks of the
    // sign instead of a general misfit.
    const bool negative = (x.type == TokenType::Number || x.type == TokenType::Dimension || x.type == TokenType::Percentage) && x.number < 0;
    r.error(x, quoted(r, t, v.at, afterValue(t, v.at)) + (negative ? " is negative where " + what + " takes no negative value" : " does not fit the value of " + what) +
                   " (" + quoted(r, t, b, e) + "): its syntax is " + syntax);
}

// Which grammar: a descriptor of the block's at-rule, else a property; null when neither (said).
const Node* declarationGrammar(Report& r, const DeclarationPlace& place, const Token& name, const std::string& lower,
                               bool& descriptor)
{
    descriptor = false;
    // Custom properties have already been dealt with by the caller, so any other name here must be
    // a descriptor of "@function".
    if (place.body == Body::Function) {
        const Node* g = descriptorGrammar("@function", lower);
        if (!g)
            r.error(name, "\"" + name.value + "\" cannot stand in \"@function\": only \"result\" and custom properties do.");
        descriptor = true;
        return g;
    }
    // The at-rule's own descriptors come first. Only a page body goes on to ordinary properties
    // when none matches; in the other two an unknown name is an error.
    if (place.body == Body::Descriptors || place.body == Body::Page || place.body == Body::FontFeatureValues) {
        if (const Node* g = descriptorGrammar(place.atRule, lower)) {
            // The caller needs this flag: the CSS-wide keywords are accepted without matching for
            // properties but not for descriptors.
            descriptor = true;
            return g;
        }
        if (place.body != Body::Page) {
            r.error(name, "\"" + name.value + "\" is not a descriptor of \"" + std::string(place.atRule) + "\".");
            return nullptr;
        }
    }
    const Node* g = propertyGrammar(lower);
    if (!g)
        r.error(name, "\"" + name.value + "\" is not a CSS property.");
    return g;
}

}  // namespace

// The order of the tests matters: each early return keeps a declaration from being judged again by
// a later, less fitting test. The grammar is tried last, once hacks, broken var() references and
// missing semicolons are ruled out.
void checkDeclaration(Report& r, const DeclarationPlace& place, const Tokens& t, size_t name, size_t vb, size_t ve, bool)
{
    const std::string lower = lowerAsciiCopy(t[name].value);
    // Custom properties leave before the check for an empty value, which would wrongly refuse
    // them.
    if (lower.rfind("--", 0) == 0) {
        const Category values(r, CategoryValues);
        varReferencesValid(r, t, vb, ve);  // otherwise a custom property takes any value, even none
        return;
    }
    // Covers the warnings up to the next Category object. The objects are destroyed in reverse
    // order, so the caller's category is back when this function returns.
    Category vendor(r, CategoryVendor);
    if (lower[0] == '_') {
        r.warning(t[name], "\"" + t[name].value + "\": a _ before a property is a hack for Internet Explorer 6: other browsers drop the declaration.");
        return;
    }
    // Must come before the vendor test, which would take "-ms-behavior" for an ordinary prefixed
    // property.
    if (lower == "behavior" || lower == "-ms-behavior") {
        r.warning(t[name], "\"" + t[name].value + "\" is an extension of old Internet Explorer versions: other browsers drop the declaration.");
        return;
    }
    if (const Vendor* v = vendorOf(lower)) {
        // Without its prefix "-webkit-transform" gives "transform"; if the property table has that
        // name, the message points to it.
        const std::string standard = lower.substr(v->prefix.size());
        r.warning(t[name], "\"" + t[name].value + "\" is a vendor-prefixed property of " + std::string(v->engine) +
                               (findDefinition(Properties, PropertiesCount, standard) ? "; the standard property is \"" + standard + "\"." : "; other browsers drop it."));
        return;
    }
    const Category values(r, CategoryValues);
    const size_t first = skipSpace(t, vb, ve);
    if (first >= ve) {
        r.error(t[name], "\"" + t[name].value + "\" has no value.");
        return;
    }
    // The names in these blocks are chosen by the style sheet's author, so no grammar is looked up
    // and only the numbers are checked.
    if (place.body == Body::FeatureValues) {
        featureValue(r, t, name, vb, ve);
        return;
    }
    bool descriptor = false;
    const Node* g = declarationGrammar(r, place, t[name], lower, descriptor);
    if (!g)
        return;
    const std::string what = "\"" + t[name].value + "\"";
    // A CSS-wide keyword counts only as the whole value: "inherit" is accepted here, while
    // "inherit 1px" goes on to the grammar and is judged there.
    if (!descriptor && skipSpace(t, first + 1, ve) >= ve && t[first].type == TokenType::Ident && isWide(lowerAsciiCopy(t[first].value)))
        return;
    bool hack;
    {
        const Category category(r, CategoryVendor);
        // The inner scope files hack warnings under vendor extensions and restores the category
        // for values straight after.
        hack = valueHack(r, t, name, vb, ve);
    }
    // The hack test runs first because "progid:" is an identifier followed by a colon and would
    // otherwise be reported as a missing semicolon. When dependsOnUse() holds, the grammar is not
    // tried at all.
    if (hack || missingSemicolon(r, t, vb, ve, what) || !varReferencesValid(r, t, vb, ve) || dependsOnUse(t, vb, ve))
        return;
    // A bad string or url() is said where the tokens are read.
    if (std::any_of(t.begin() + std::ptrdiff_t(vb), t.begin() + std::ptrdiff_t(ve),
                    [](const Token& x) { return x.type == TokenType::BadString || x.type == TokenType::BadUrl; }))
        return;
    const ValueVerdict v = matchValue(g, t, vb, ve, r.source);
    if (v.verdict == Verdict::Invalid) {
        // Looked for only after the match failed, so a prefixed value that the grammar accepts
        // gets no message. One that it refuses gets a warning in place of the syntax error.
        const std::string vendorName = vendorValue(t, vb, ve);
        const Category category(r, vendorName.empty() ? CategoryValues : CategoryVendor);
        if (!vendorName.empty())
            r.warning(t[first], "\"" + vendorName + "\" is a vendor-prefixed value: browsers of other makers drop the declaration.");
        else
            valueError(r, t, name, vb, ve, v, g, what);
        return;
    }
    // The prose rules need a full match; a verdict that is neither Valid nor Invalid skips them.
    // lower_bound relies on ProseRules being sorted by property.
    if (v.verdict == Verdict::Valid) {
        const auto* end = std::end(ProseRules);
        const auto* rule = std::lower_bound(std::begin(ProseRules), end, lower,
                                            [](const ProseRule& p, const std::string& k) { return p.property < k; });
        if (rule != end && rule->property == lower)
            rule->check(r, t, vb, ve, what);
    }
    // The shorthands can carry area strings too, so they get the same check.
    if (lower == "grid-template-areas" || lower == "grid-template" || lower == "grid")
        gridAreas(r, t, vb, ve);
    // The at-rule is compared as well, so the range check is limited to the @font-face descriptor.
    if (lower == "unicode-range" && place.atRule == "@font-face")
        unicodeRanges(r, t, vb, ve);
}

std::string missingDescriptors(std::string_view atRule, const std::vector<std::string>& seen)
{
    // Compares exactly, so the names in seen must be in lower case.
    auto has = [&](std::string_view d) { return std::find(seen.begin(), seen.end(), d) != seen.end(); };
    std::vector<std::string_view> missing;
    if (atRule == "@property") {
        if (!has("syntax"))
            missing.push_back("syntax");
        if (!has("inherits"))
            missing.push_back("inherits");
    } else if (atRule == "@font-face") {
        if (!has("font-family"))
            missing.push_back("font-family");
        if (!has("src"))
            missing.push_back("src");
    }
    // An empty result means nothing is missing, which is also the answer for at-rules without
    // required descriptors here.
    if (missing.empty())
        return {};
    std::string list;
    // Joins the names with "and", each in quotes: "syntax" and "inherits".
    for (size_t i = 0; i < missing.size(); ++i)
        list += (i ? " and \"" : "\"") + std::string(missing[i]) + "\"";
    return "\"" + std::string(atRule) + "\" needs the descriptor" + (missing.size() > 1 ? "s " : " ") + list + ": without it the rule is ignored.";
}

// from, to, a percentage from 0% to 100%, or a timeline range's name and a percentage.
void checkKeyframeSelectors(Report& r, const Tokens& t, size_t b, size_t e)
{
    size_t from = b;
    for (size_t p = b;; ++p) {
        if (p < e && t[p].type != TokenType::Comma)
            continue;
        // The indices of the selector's tokens without whitespace; their number decides which form
        // it can be.
        std::vector<size_t> v;
        for (size_t q = skipSpace(t, from, p); q < p; q = skipSpace(t, q + 1, p))
            v.push_back(q);
        const Token* bad = nullptr;
        // For an empty selector there is no token of its own, so the message goes to the comma
        // after it or, at the end, to the last token of the prelude.
        if (v.empty())
            bad = p < e ? &t[p] : &t[e > b ? e - 1 : b];
        else if (v.size() == 1 && t[v[0]].type == TokenType::Ident &&
                 (iequals(t[v[0]].value, "from") || iequals(t[v[0]].value, "to")))
            ;
        else if (v.size() == 1 && t[v[0]].type == TokenType::Percentage) {
            // The limits themselves are allowed: 0% and 100% pass, 101% does not. A percentage
            // after a timeline range's name, as in "entry 120%", has no such limit.
            if (t[v[0]].number < 0 || t[v[0]].number > 100)
                bad = &t[v[0]];
        } else if (v.size() == 2 && t[v[0]].type == TokenType::Ident && t[v[1]].type == TokenType::Percentage)
            ;
        else
            bad = &t[v[0]];
        // Only the first bad selector of the list is reported.
        if (bad) {
            r.error(*bad, "Not a keyframe selector: " + (v.empty() ? std::string("an empty one") : quoted(r, t, v.front(), v.back() + 1)) +
                              " (from, to or a percentage from 0% to 100%).");
            return;
        }
        if (p >= e)
            return;
        from = p + 1;
    }
}

// ---- @counter-style: how many symbols its system needs ----

namespace {

struct SystemSymbols {
    std::string_view system;
    bool additive;      // counts additive-symbols' tuples, not symbols
    // The smallest count that the system accepts, with the same number as a word beside it for the
    // message; the two must be changed together.
    size_t least;
    std::string_view leastText;
};
// Sorted by system; extends takes neither descriptor.
const SystemSymbols SystemNeeds[] = {
    {"additive", true, 1, "one"}, {"alphabetic", false, 2, "two"}, {"cyclic", false, 1, "one"},
    {"fixed", false, 1, "one"},   {"numeric", false, 2, "two"},    {"symbolic", false, 1, "one"},
};

}  // namespace

void noteCounterStyleDescriptor(CounterStyleSymbols& c, const Tokens& t, size_t name, size_t vb, size_t ve)
{
    const std::string lower = lowerAsciiCopy(t[name].value);
    size_t items = 0, commas = 0;
    // Counts top-level component values, so a function is one item. Commas are counted among the
    // items and also on their own.
    for (size_t p = skipSpace(t, vb, ve); p < ve; p = skipSpace(t, afterValue(t, p), ve)) {
        ++items;
        commas += t[p].type == TokenType::Comma;
    }
    if (lower == "system") {
        const size_t first = skipSpace(t, vb, ve);
        c.hasSystem = true;
        c.systemName = t[name];
        // A value that does not begin with an identifier leaves the system empty, which matches no
        // table entry, so the closing check stays silent. For "fixed 3" only "fixed" is kept.
        c.system = first < ve && t[first].type == TokenType::Ident ? lowerAsciiCopy(t[first].value) : "";
    } else if (lower == "symbols") {
        c.hasSymbols = true;
        c.symbolsName = t[name];
        // Symbols are separated by whitespace, so each item is one symbol: "A B C" counts 3.
        c.symbols = items;
    } else if (lower == "additive-symbols") {
        c.hasAdditive = true;
        c.additiveName = t[name];
        // Tuples are separated by commas, so "10 X, 5 V, 1 I" has two commas and three tuples.
        // Without items the count is 0, not 1.
        c.additive = items ? commas + 1 : 0;
    }
}

void checkCounterStyleSymbols(Report& r, const CounterStyleSymbols& c, const Token& opener)
{
    if (c.faulty)
        return;
    const std::string rule = "\"@counter-style\" with the " + c.system + " system ";
    // An extending rule takes its symbols from another style, so either descriptor is an error.
    // When both are there, only symbols is named.
    if (c.system == "extends") {
        if (c.hasSymbols || c.hasAdditive)
            r.error(c.hasSymbols ? c.symbolsName : c.additiveName,
                    rule + "takes no \"" + (c.hasSymbols ? "symbols" : "additive-symbols") + "\": the rule is ignored.");
        return;
    }
    const auto* end = std::end(SystemNeeds);
    // Needs SystemNeeds sorted by system. A rule without a system descriptor is judged as
    // symbolic, the default set in the struct.
    const auto* need = std::lower_bound(std::begin(SystemNeeds), end, c.system,
                                        [](const SystemSymbols& s, const std::string& k) { return s.system < k; });
    if (need == end || need->system != c.system)
        return;  // a system the grammar refused already
    const bool has = need->additive ? c.hasAdditive : c.hasSymbols;
    const size_t count = need->additive ? c.additive : c.symbols;
    const std::string descriptor = need->additive ? "additive-symbols" : "symbols";
    // The descriptor is absent, so the message goes to the system descriptor that asks for it, or
    // to the block's opener when the system is only the default.
    if (!has)
        r.error(c.hasSystem ? c.systemName : opener, rule + "needs \"" + descriptor + "\": the rule is ignored.");
    else if (count < need->least)
        r.error(need->additive ? c.additiveName : c.symbolsName,
                rule + "needs at least " + std::string(need->leastText) + (need->additive ? " tuple" : " symbol") +
                    (need->least > 1 ? "s" : "") + " in \"" + descriptor + "\": the rule is ignored.");
}

// ---- the tables' look-ups ----

const Definition* findDefinition(const Definition* table, size_t count, std::string_view name)
{
    // The table must be sorted by name in byte order and the name given in lower case. lower_bound
    // finds the first entry not below the name, which may be a different one, so equality is
    // tested before returning it; null means not found.
    const Definition* end = table + count;
    const Definition* it = std::lower_bound(table, end, name, [](const Definition& d, std::string_view k) { return d.name < k; });
    return it != end && it->name == name ? it : nullptr;
}

// Works like findDefinition() on the media or container feature table. The result points into that
// table and is not owned by the caller.
const Feature* findFeature(const Feature* table, size_t count, std::string_view name)
{
    const Feature* end = table + count;
    const Feature* it = std::lower_bound(table, end, name, [](const Feature& d, std::string_view k) { return d.name < k; });
    return it != end && it->name == name ? it : nullptr;
}

bool isKnownPseudo(std::string_view name)
{
    // PseudoNames must be sorted for this search, and the name must be written as the table has
    // it.
    return std::binary_search(PseudoNames, PseudoNames + PseudoNamesCount, name);
}

}  // namespace qxe::css
